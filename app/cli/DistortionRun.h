// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-distortion FILE`: plays the test tone, waits for it to
// come back on the input and settle, analyses the input's left channel in
// windows of 65536 samples spread over the measured time and clear of what
// broke into the tone (measured again when no window fits), and writes the
// figures to FILE as CSV. Called by main()
// before any window or display is touched; says what went wrong on stderr and
// returns an ExitCode.
#pragma once

#include "analysis/ToneAnalyzer.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <cstdint>
#include <string>
#include <vector>

class DistortionRun : private MeasureRun {
  public:
    // The analysis window at a rate (ToneAnalyzer::WindowFor): 1.37 s at
    // 48000 Hz and at least as long at the higher rates.
    static size_t Window(double sampleRate) { return static_cast<size_t>(ToneAnalyzer::WindowFor(sampleRate)); }
    // Capture skipped at the start (the output's and input's queues filling).
    static constexpr double kMinSettleSeconds = 0.5;
    // After the tone has appeared on the input, what a circuit gets to settle.
    static constexpr double kAfterOnsetSeconds = 0.3;
    // When no tone has appeared by then, the measurement starts anyway (and
    // the analysis finds no signal).
    static constexpr double kMaxSettleSeconds = 2.0;
    // A sample of the input that reaches this counts as the tone having come
    // back: about ten steps of 16 bits, above a quiet input's noise.
    static constexpr double kOnsetPeakDbfs = -70;

    // A tone less than this far above the noise (SNR, the fundamental over
    // all noise in the band, harmonics aside) gives no result: below it the
    // noise holds more than a tenth of the tone's power, THD+N reads 30 %
    // and more of noise, and each harmonic reads the noise in its lobe.
    // A card's dynamic range (AES17: THD+N of a -60 dBFS tone) stays
    // measurable on a 16-bit card, whose noise lies near -93 dBFS.
    static constexpr double kMinSnrDb = 10;

    // A gap in the tone (see DropoutDetector) starts the measured stretch
    // anew; this many gaps end the measurement.
    static constexpr int kMaxGaps = 5;
    // What DropoutDetector cannot see (ResidualBursts) is measured around
    // once the stretch is captured; when no window fits between, the tone is
    // captured again, this many times in all.
    static constexpr int kMaxCaptures = 3;

    // What the windows between the bursts of a stretch say.
    struct Measured {
        ToneReport report; // combined over the windows used
        int bursts = 0;    // runs of blocks that something broke into
        size_t used = 0;   // samples the windows cover; 0: no window fitted between bursts
    };
    // The stretch's windows that lie clear of every burst, combined.
    static Measured Measure(const std::vector<float>& stretch, double frequencyHz, double sampleRate);

    // program: the name messages begin with.
    DistortionRun(const CommandLine& options, std::string program);
    int Run();

    // One report for the windows of a measurement: powers averaged (the
    // fundamental, harmonics, distortion and noise), then back to dB; the
    // frequency averaged; the worst status wins (overload before no signal),
    // and a tone counts only when every window found it.
    static ToneReport Combine(const std::vector<ToneReport>& reports);
    // Where windows of `window` samples start so that they cover nSamples
    // (at least one window) evenly, overlapping by half or more.
    static std::vector<size_t> WindowStarts(size_t nSamples, size_t window);

  private:
    // Plays the tone and keeps the settled stretch of the input's left
    // channel in stretch: kExitOk, else the exit code once it has said why.
    int Capture(std::vector<float>& stretch);
    // The combined report of the stretch's windows that start at `starts`.
    static ToneReport Analyse(const std::vector<float>& stretch, const std::vector<size_t>& starts, double sampleRate);
    // kExitOk when the report holds the test tone, else the exit code once
    // it has said why not.
    int Check(const ToneReport& report) const;
    int Write(const ToneReport& report);
};
