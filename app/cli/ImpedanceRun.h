// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-impedance FILE --reference-ohms R`: plays a LogSweep
// from 10 Hz to 20 kHz on the output while the left output drives the
// reference resistor in series with the device, the left input reads the
// output's side of the resistor and the right input reads across the
// device; works out the impedance (ImpedanceCurve, with the calibrations
// kept for the rate, ImpedanceStore) and writes it to FILE as CSV, or as
// .zma rows when FILE ends in ".zma", and prints the loudspeaker's
// parameters (ThieleSmall) one a line. With --calibrate joined (both inputs
// joined to the output) or --calibrate short (the device shorted) it keeps
// that calibration instead and writes what it measured. Called by main()
// before any window or display is touched; says what went wrong on stderr
// and returns an ExitCode.
#pragma once

#include "analysis/SweepResponse.h"
#include "analysis/ThieleSmall.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>
#include <vector>

class ImpedanceRun : private MeasureRun {
  public:
    static constexpr double kFromHz = 10;
    static constexpr double kToHz = 20000;

    ImpedanceRun(const CommandLine& options, std::string program);
    int Run();

  private:
    // Plays the sweep and has the right input's response against the
    // left's worked out: kExitOk, else the exit code once it has said why.
    int Measure(std::vector<ResponsePoint>& points);
    int Calibrate(const std::vector<ResponsePoint>& points);
    int Write(const std::vector<ResponsePoint>& points);
    // The parameters, one a line, or on stderr why the curve gives none.
    void PrintParameters(const std::vector<ThieleSmall::Point>& curve) const;
};
