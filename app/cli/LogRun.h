// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --log FILE`: captures the input (it plays nothing) and writes a
// row every --interval to FILE as it goes (SignalLog makes the rows,
// LogFile writes and syncs them), for --duration or until SIGINT, SIGTERM
// or SIGHUP ends it; then the capture is closed and the program ends with
// every row written. Called by main() before any window or display is
// touched; says what went wrong on stderr and returns an ExitCode.
#pragma once

#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class LogRun : private MeasureRun {
  public:
    // program: the name messages begin with.
    LogRun(const CommandLine& options, std::string program);
    // kExitOk once the duration has been logged or a signal stopped it;
    // kExitFile when FILE could not be opened or a write failed (the rows
    // before it kept); the device codes of MeasureRun::Play otherwise.
    int Run();
};
