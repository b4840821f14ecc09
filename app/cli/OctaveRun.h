// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-octave FILE`: captures the input (it plays nothing)
// for --duration, sums the chosen channel's spectra into octave bands
// (OctaveStream: 1/1, 1/3, 1/6 or 1/12 octave, weighting A, C or Z, a
// measurement microphone's calibration taken off: the file named, else the
// one the settings keep) and writes each band's Leq to FILE as CSV, in dBV
// too with the input calibrated and in dB SPL with an SPL calibration kept
// for the rate; prints the overall level. SIGINT, SIGTERM or SIGHUP end it
// early with what it has measured written. Called by main() before any
// window or display is touched; says what went wrong on stderr and returns
// an ExitCode.
#pragma once

#include "analysis/OctaveStream.h"
#include "analysis/SplCalibration.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class OctaveRun : private MeasureRun {
  public:
    OctaveRun(const CommandLine& options, std::string program);
    int Run();

    // The CSV's header line and a row a band: nominal_hz (the band's
    // label), mid_hz, low_hz, high_hz, level_dbfs, level_dbv (empty when the
    // input is not calibrated), level_dbspl (empty without an SPL
    // calibration), resolved (1 when the band is wide enough in bins for its
    // figure to hold, else 0). The meter gives its levels in dBFS.
    static std::string Csv(const OctaveMeter& meter, const Calibration& calibration, const SplCalibration& spl);

  private:
    static constexpr double kOverloadSteps = 32767; // a sample at full scale, in 16-bit steps
};
