// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --generate SHAPE`: plays the function generator (FunctionGenerator)
// on the output, both channels, the right one --phase degrees ahead of the
// left, for --duration or until SIGINT, SIGTERM or SIGHUP, for a script that
// measures with something else. The default input is captured meanwhile
// only as the clock of the output's buffers (every sink of the sound server
// has a monitor, so there always is one); nothing is written. Called by
// main() before any window or display is touched; says what went wrong on
// stderr and returns an ExitCode.
#pragma once

#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class GenerateRun : private MeasureRun {
  public:
    GenerateRun(const CommandLine& options, std::string program);
    int Run();
};
