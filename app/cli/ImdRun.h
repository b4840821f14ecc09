// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-imd FILE`: plays the two tones of an intermodulation
// measurement (SMPTE/DIN or CCIF, TwoToneSource), waits for them to come
// back on the input and settle, analyses the measured channel in windows of
// ToneAnalyzer::WindowFor samples spread over the stretch (Intermodulation,
// combined), and writes the figures to FILE as CSV (ImdCsv). Called by
// main() before any window or display is touched; says what went wrong on
// stderr and returns an ExitCode.
#pragma once

#include "analysis/Intermodulation.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>
#include <vector>

class ImdRun : private MeasureRun {
  public:
    // Capture skipped at the start, what the circuit gets to settle once the
    // tones are back, and when the stretch starts without them: as for the
    // distortion measurement.
    static constexpr double kMinSettleSeconds = 0.5;
    static constexpr double kAfterOnsetSeconds = 0.3;
    static constexpr double kMaxSettleSeconds = 2.0;
    static constexpr double kOnsetPeakDbfs = -70;
    // Measured once settled: two windows at 48000 Hz, overlapping.
    static constexpr double kMeasuredSeconds = 2.0;
    // A gap in the tones starts the stretch anew; this many end it.
    static constexpr int kMaxGaps = 5;

    // program: the name messages begin with.
    ImdRun(const CommandLine& options, std::string program);
    int Run();

    // The combined report of the windows over a stretch of one channel in
    // 16-bit steps (as captured).
    static ImdReport Measure(const std::vector<float>& stretch, const ImdSettings& settings, double sampleRate);

  private:
    // Plays the tones and keeps the settled stretch of the measured channel:
    // kExitOk, else the exit code once it has said why.
    int Capture(std::vector<float>& stretch);
    // kExitOk when the report holds figures, else the exit code once it has
    // said why not.
    int Check(const ImdReport& report) const;
};
