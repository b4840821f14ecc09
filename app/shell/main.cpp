// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-card lab. Without options of its own it hands control to the
// application object (theApp), which registers the program's resources and
// runs the main dialog until it is closed. The command-line options (usage,
// version, measurements) are handled first, without any window or display.
#include "app/cli/CommandLine.h"
#include "app/cli/DistortionRun.h"
#include "app/cli/ResponseRun.h"
#include "platform/wnd/CWinApp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "soundlab";
    program = program.substr(program.find_last_of('/') + 1);
    const CommandLine cl = CommandLine::Parse(argc, argv);
    switch (cl.action) {
    case CommandLine::Action::Window:
        break;
    case CommandLine::Action::Help:
        std::fputs(CommandLine::Usage(program).c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
    case CommandLine::Action::Version:
        std::printf("%s %s\n", program.c_str(), SOUNDLAB_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), cl.error.c_str(),
                     program.c_str());
        return kExitUsage;
    case CommandLine::Action::MeasureDistortion:
        return DistortionRun(cl, program).Run();
    case CommandLine::Action::MeasureResponse:
        return ResponseRun(cl, program).Run();
    }
    return AfxWinMain(argc, argv);
}
