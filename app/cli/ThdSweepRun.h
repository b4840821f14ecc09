// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --measure-thd-sweep FILE` and `--measure-thd-level FILE`: plays
// the stepped sine of a distortion sweep (ThdSweepSource) as one signal while
// it captures the input, cuts each step's window out of the capture
// (ThdSweepCapture), and writes one CSV row a step (ThdSweepResult). The
// level sweep also prints the level where THD+N crosses 1 %, and the power it
// drives into --load-ohms when the output is calibrated. Called by main()
// before any window or display is touched; says what went wrong on stderr and
// returns an ExitCode. An input that overloads ends the sweep at that step:
// the steps before it are written and the run succeeds, unless it was the
// first.
#pragma once

#include "analysis/ThdSweepPlan.h"
#include "analysis/ThdSweepResult.h"
#include "app/cli/CommandLine.h"
#include "app/cli/MeasureRun.h"

#include <string>

class ThdSweepRun : private MeasureRun {
  public:
    // program: the name messages begin with. options.action says which sweep.
    ThdSweepRun(const CommandLine& options, std::string program);
    int Run();

    // The plan of the sweep the options ask for.
    static ThdSweepPlan Plan(const CommandLine& options);

  private:
    bool LevelSweep() const { return m_options.action == CommandLine::Action::MeasureThdLevel; }
    // kExitOk when the result holds a measured step, else the exit code once
    // it has said why not; says which steps came back without a tone.
    int Check(const ThdSweepResult& result) const;
    // The "1% THD+N level" line of a level sweep, with watts when it can.
    void PrintOnePercent(const ThdSweepResult& result) const;
};
