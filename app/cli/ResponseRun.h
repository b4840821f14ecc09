// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-response FILE`: plays a LogSweep on both output
// channels, records both inputs until the sweep has had time to come back,
// has SweepResponse work out the left input's response (against the sweep,
// or against the right input), writes it to FILE as CSV and prints the
// latency and the signal-to-noise ratio. Called by main() before any window
// or display is touched; says what went wrong on stderr and returns an
// ExitCode.
#pragma once

#include "analysis/SweepResponse.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class ResponseRun : private MeasureRun {
  public:
    static constexpr double kMaxLatencySeconds = SweepResponse::kMaxLatencySeconds;

    // program: the name messages begin with.
    ResponseRun(const CommandLine& options, std::string program);
    int Run();
};
