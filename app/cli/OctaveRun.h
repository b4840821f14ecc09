// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-octave FILE`: captures the input (it plays nothing)
// for --duration, sums the chosen channel's spectra into octave bands
// (OctaveMeter: 1/1, 1/3, 1/6 or 1/12 octave, weighting A, C or Z, a
// microphone's calibration file taken off) and writes each band's Leq to
// FILE as CSV; prints the overall level. SIGINT, SIGTERM or SIGHUP end it
// early with what it has measured written. Called by main() before any
// window or display is touched; says what went wrong on stderr and returns
// an ExitCode.
#pragma once

#include "analysis/OctaveMeter.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class OctaveRun : private MeasureRun {
  public:
    OctaveRun(const CommandLine& options, std::string program);
    int Run();

    // The CSV's header line and a row a band: nominal_hz (the band's
    // label), mid_hz, low_hz, high_hz, level_dbfs, level_dbv (empty when the
    // input is not calibrated), resolved (1 when the band is wide enough in
    // bins for its figure to hold, else 0).
    static std::string Csv(const OctaveMeter& meter, const Calibration& calibration);

  private:
    static constexpr double kOverloadSteps = 32767; // a sample at full scale, in 16-bit steps
};
