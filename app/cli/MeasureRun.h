// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line's measurements (DistortionRun, ResponseRun) share:
// messages on stderr under the program's name, the result file opened
// before any sound is made and written once there is a result, and the
// sound loop run with its failures said and turned into an exit code.
#pragma once

#include "app/cli/CommandLine.h"
#include "app/cli/PlayCaptureLoop.h"
#include "app/common/ResultFile.h"

#include <string>

class MeasureRun {
  protected:
    // option: the measurement's own option, for the file's messages.
    MeasureRun(const CommandLine& options, std::string program, std::string option);

    void Fail(const std::string& message) const;
    // Opens the result file; false once it has said why it cannot.
    bool OpenFile();
    // Writes the result file; false once it has said why it could not.
    bool WriteFile(const std::string& text);
    // Runs the loop under the program's stream name: kExitOk when onFrames
    // ended it, else (once it has said what went wrong) kExitUsage for a
    // device that does not exist or takes no such stream, kExitNoSignal for
    // one pulled out meanwhile, kExitNoDevice for the rest.
    int Play(PlayCaptureLoop& loop, const PlayCaptureLoop::Sink& onFrames);
    // The devices, rate and resolution the options chose.
    PlayCaptureLoop::Setup Setup() const;

    CommandLine m_options;

  private:
    std::string m_program;
    std::string m_option;
    ResultFile m_file;
};
