// SPDX-License-Identifier: GPL-3.0-or-later
// What the function generator plays: per channel a shape, frequency, level
// and DC offset; the right channel's phase against the left; bursts, sweeps
// and the noises' seed. The generator's window and `soundlab --generate` fill
// one in and hand it to FunctionGenerator::Apply; CheckGeneratorSettings
// says what is wrong with one before that, in either language.
//
// Conventions:
// - Level in dBFS (AES17: a full-scale sine is 0 dBFS). For sine, square,
//   triangle, sawtooth and pulse it is the peak of the ideal (unfiltered) waveform, the same
//   peak as a sine of that level: a square at -6 dBFS swings +-0.501. For the
//   noises it is the RMS, the same RMS as a sine of that level (-3.01 dB
//   under the peak figure): white noise at -20 dBFS reads -20 dBFS RMS.
// - The band-limited square, sawtooth and pulse ring above their ideal peak:
//   a square of duty 1/3 whose harmonics above the fundamental lie past half
//   the rate swings to 1/3 + 2 sqrt(3) / pi = 1.436 of it (its DC plus its
//   fundamental), a sawtooth to 1.18 (the kernel's Gibbs ringing).
// - A setting whose largest possible sample (the level times the shape's
//   PeakFactor, plus the DC offset's size) passes full scale is refused, not
//   clipped. The periodic noises are checked against their own period's peak
//   when it is made (FunctionGenerator::Apply), beside a first check here at
//   4.5 times their RMS. Only pink noise, whose peaks are unbounded, is
//   clipped at full scale (beyond 4.5 times its RMS at the highest level
//   taken: a few samples in a million).
// - Frequencies to 0.01 Hz, from 1 Hz to 0.45 of the rate; the right
//   channel's phase to 0.01 degree.
#pragma once

#include <cstdint>
#include <string>

enum class GeneratorShape {
    Sine,
    Square,   // +1 for `duty` of the period from phase 0, then -1
    Triangle, // 0 at phase 0, rising to +1 at a quarter
    Sawtooth, // 0 at phase 0, rising to +1, falling at half the period
    Pulse,    // a trapezoid: a square of `duty` whose edges take `edgeWidth`
    WhiteNoise,
    PinkNoise,
    PeriodicWhiteNoise, // flat spectrum over one period of periodLength samples
    PeriodicPinkNoise,  // its 1/f counterpart
    Silence,
};

struct GeneratorChannel {
    GeneratorShape shape = GeneratorShape::Sine;
    double frequencyHz = 1000;
    double levelDbfs = -20;
    double dcOffset = 0;     // fraction of full scale, -1 to 1
    double duty = 0.5;       // square and pulse: fraction of the period high, from the middle of one edge
                             // to the middle of the next
    double edgeWidth = 0.05; // pulse: each edge's time, fraction of the period
};

enum class SweepScale { Linear, Logarithmic };

struct GeneratorSweep {
    bool enabled = false;
    SweepScale scale = SweepScale::Logarithmic;
    double fromHz = 20;
    double toHz = 20000;
    double seconds = 10;
    bool repeat = false; // starts again at fromHz; else stays at toHz
};

// N cycles on, M cycles off, each channel switched at its own phase 0 (a
// zero crossing of the sine, rising), counted in cycles of its frequency.
struct GeneratorBurst {
    bool enabled = false;
    int onCycles = 10;
    int offCycles = 10;
};

struct GeneratorSettings {
    GeneratorChannel left;
    GeneratorChannel right;
    // The right channel runs at the left's frequency (sweep included), from
    // the same phase accumulator, rightPhaseDegrees ahead. Off: at its own
    // frequency, not swept, its phase free.
    bool rightFollowsLeft = true;
    double rightPhaseDegrees = 0;
    GeneratorBurst burst;
    GeneratorSweep sweep;
    uint64_t noiseSeed = 1;
    int periodLength = 65536; // samples of the periodic noises: a power of two, 1024 to 1048576
};

enum class GeneratorProblem {
    None,
    NotANumber,
    FrequencyOutOfRange,
    LevelOverFullScale, // the level and DC offset could pass full scale
    OffsetOutOfRange,
    DutyOutOfRange,
    EdgeOutOfRange,
    SweepOutOfRange,
    BurstOutOfRange,
    PeriodOutOfRange,
};

struct GeneratorCheck {
    GeneratorProblem problem = GeneratorProblem::None;
    int channel = -1; // 0 left, 1 right, -1 neither
};

// Largest sample of the band-limited shape at unit level, at any frequency
// and duty (the noises': against their RMS-defined level).
double PeakFactor(GeneratorShape shape);
// The settings as they would be taken at nRate Hz, or what is wrong first.
GeneratorCheck CheckGeneratorSettings(const GeneratorSettings& settings, double dRate);
// The message for the command line (English) and for the window (Chinese).
std::string GeneratorProblemText(const GeneratorCheck& check, double dRate);
std::string GeneratorProblemTextZh(const GeneratorCheck& check, double dRate);
// Frequency to 0.01 Hz, phase to 0.01 degree within 0 to 360.
double RoundFrequency(double dHz);
double RoundPhaseDegrees(double dDegrees);
