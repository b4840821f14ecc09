// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-card lab. Without options of its own it hands control to the
// application object (theApp), which registers the program's resources and
// runs the main dialog until it is closed. The command-line options (usage,
// version, measurements) are handled first, without any window or display.
#include "app/cli/CommandLine.h"
#include "app/cli/DeviceList.h"
#include "app/cli/DistortionRun.h"
#include "app/cli/GenerateRun.h"
#include "app/cli/ImdRun.h"
#include "app/cli/ImpedanceRun.h"
#include "app/cli/LogRun.h"
#include "app/cli/OctaveRun.h"
#include "app/cli/ResponseRun.h"
#include "app/cli/ThdSweepRun.h"
#include "platform/waveaudio/WaveAudio.h"
#include "platform/wnd/CWinApp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A measurement's exit code, once its printed lines are out: lines that could
// not be written (a full disk, a closed pipe) are a failure of their own,
// said once, not a result.
int Printed(int nCode, const std::string& program)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return nCode;
    std::fprintf(stderr, "%s: cannot write the printed lines to standard output: %s\n", program.c_str(),
                 std::strerror(errno));
    return nCode == kExitOk ? kExitFile : nCode;
}

} // namespace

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
        return Printed(DistortionRun(cl, program).Run(), program);
    case CommandLine::Action::MeasureResponse:
        return Printed(ResponseRun(cl, program).Run(), program);
    case CommandLine::Action::MeasureImpedance:
        return Printed(ImpedanceRun(cl, program).Run(), program);
    case CommandLine::Action::ListDevices:
        SetWaveClientName("Morvel", "soundlab");
        return DeviceList::Print(stdout, program);
    case CommandLine::Action::Log:
        return Printed(LogRun(cl, program).Run(), program);
    case CommandLine::Action::MeasureImd:
        return Printed(ImdRun(cl, program).Run(), program);
    case CommandLine::Action::Generate:
        return Printed(GenerateRun(cl, program).Run(), program);
    case CommandLine::Action::MeasureOctave:
        return Printed(OctaveRun(cl, program).Run(), program);
    // The distortion sweeps.
    case CommandLine::Action::MeasureThdSweep:
    case CommandLine::Action::MeasureThdLevel:
        return Printed(ThdSweepRun(cl, program).Run(), program);
    }
    return AfxWinMain(argc, argv);
}
