// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response of a system from what came back of a LogSweep: the
// recording is deconvolved by the sweep as played into impulse responses
// (the linear one, and ahead of it those of the 2nd and 3rd harmonics, which
// an exponential sweep sets apart), each cut out with its own window and
// transformed. Gives magnitude and phase at 1/48-octave points, the latency,
// the 2nd and 3rd harmonic distortion per frequency and the signal-to-noise
// ratio. Plain code on plain samples; the command line's response
// measurement (ResponseRun) calls it, the tests and the benchmark call it
// directly.
//
// Conventions:
// - Samples are fractions of full scale (a 16-bit sample s is s / 32768.0).
// - Magnitude in dB: 0 dB is a path that gives back what it was sent (one
//   channel), or the left input equal to the right (two channels).
// - Phase in degrees in (-180, 180]. One channel: the latency is taken out,
//   so a plain wire reads 0 degrees whatever its delay. Two channels: the
//   phase of left over right, where the card's own latency cancels and any
//   delay of the circuit itself stays in.
// - H2 and H3 in dB relative to the fundamental, for the fundamental at the
//   point's frequency (the harmonic at 2 or 3 times it); NaN where the
//   harmonic lies above the reported band (toHz). Always of the left input,
//   also with two channels.
// - The latency is the time from the sweep played to the peak of the
//   impulse response that came back (the right input's with two channels),
//   between samples by band-limited interpolation. It is counted from the
//   recording's first sample: when that came a little after the first
//   sample played (the sound server starts the streams apart), the latency
//   reads that much less, down to minus half the sweep's lead.
//
// Accuracy (held by tests/analysis against analytic values, sweep of 2 s at
// 48000 Hz, -6 dBFS, 16-bit dither):
// - A pure delay of any whole or fractional number of samples reads flat
//   within 0.05 dB and 0.5 degrees from 20 Hz to 20 kHz, one channel or two.
// - Biquad filters within 0.1 dB and 1 degree wherever above -40 dB.
// - y = x + a2 x^2 + a3 x^3 on the sweep's peak A: H2 and H3 within 0.2 dB
//   of a2 A / 2 and a3 A^2 / 4 (over the fundamental 1 + 3 a3 A^2 / 4) down
//   to -55 dB, within 1 dB at -72 dB, where the 16-bit rounding's noise
//   begins to tell; from 40 Hz to where the harmonic reaches toHz. The
//   harmonics come out of the analogue side unaliased: the card's anti-alias
//   filter is taken to remove what lies above half the rate.
// - The latency within 0.01 sample for a pure delay.
#pragma once

#include "analysis/LogSweep.h"

#include <memory>
#include <span>
#include <vector>

struct ResponsePoint {
    double frequencyHz = 0;
    double magnitudeDb = 0;
    double phaseDeg = 0;
    double h2Db = 0; // relative to the fundamental; NaN where not measured
    double h3Db = 0;
};

struct ResponseResult {
    enum class Status {
        Ok,
        Overload,  // an input reached full scale ("过载"): the figures are not to be trusted
        TooWeak,   // the sweep did not stand out of the noise ("信号太弱"): no figures
        Truncated, // the sweep came back too late to be recorded whole: no figures
    };
    Status status = Status::TooWeak;
    double latencySamples = 0;
    double latencyMs = 0;
    // The measured input's sweep over the noise before it came back, mean
    // squares over the whole band, in dB; +inf over digital silence.
    double snrDb = 0;
    double referenceSnrDb = 0; // the same of the right input, with Reference::Right
    double peakDbfs = 0;       // the measured input's largest sample
    std::vector<ResponsePoint> points;
};

class SweepResponse {
  public:
    // How late a sweep may come back: the output's queue (a quarter of a
    // second) and the server's own buffers, with room to spare. The window
    // and the command line both wait this long for the end of a sweep.
    static constexpr double kMaxLatencySeconds = 0.8;

    enum class Reference {
        Sweep, // the left input against the sweep as played
        Right, // the left input against the right (a straight path from the card's output)
    };
    enum class Smoothing { None, Third, Sixth, Twelfth }; // fractional octaves

    // The sweep must outlive the analyser.
    explicit SweepResponse(const LogSweep& sweep);
    ~SweepResponse();
    SweepResponse(const SweepResponse&) = delete;
    SweepResponse& operator=(const SweepResponse&) = delete;

    // How far the recording must reach past the sweep's end for a latency
    // of up to `latencySeconds`: record at least the sweep's samples plus
    // this many.
    size_t ExtraSamples(double latencySeconds) const;

    // left, right: the recorded inputs from the moment the sweep's first
    // sample (its lead) was played, equally long; right may be empty with
    // Reference::Sweep.
    ResponseResult Analyze(std::span<const float> left, std::span<const float> right, Reference reference,
                           Smoothing smoothing = Smoothing::None);

    // The report's frequencies: fromHz times 2^(i/48) up to toHz, and toHz.
    static std::vector<double> FrequencyPoints(double fromHz, double toHz);
    // Below this SNR the sweep counts as too weak.
    static constexpr double kMinSnrDb = 20;

  private:
    struct Impl;
    const LogSweep& m_sweep;
    std::unique_ptr<Impl> m_pImpl;
};
