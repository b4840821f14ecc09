// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/MeasureRun.h"

#include "app/common/ExportFile.h"

#include "platform/waveaudio/WaveAudio.h"

#include <cstdio>

// Gives the command-line measurements their common steps: printing messages, opening and writing
// the result file, describing the devices and running the sound loop. A derived run calls OpenFile
// before Play and WriteFile after it. Failures are printed here as they happen, so callers just
// pass the exit code on.
MeasureRun::MeasureRun(const CommandLine& options, std::string program, std::string option)
    : m_options(options), m_program(std::move(program)), m_option(std::move(option))
{
}

void MeasureRun::Fail(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\n", m_program.c_str(), message.c_str());
}

bool MeasureRun::OpenFile()
{
    std::string error;
    if (m_file.Open(m_options.csvPath, &error))
        return true;
    Fail(ExportFile::CannotWriteLine(m_options.csvPath, m_option, error));
    return false;
}

bool MeasureRun::WriteFile(const std::string& text)
{
    std::string error;
    if (m_file.Write(text, &error))
        return true;
    Fail(ExportFile::CannotWriteLine(m_options.csvPath, m_option, error));
    return false;
}

int MeasureRun::Play(PlayCaptureLoop& loop, const PlayCaptureLoop::Sink& onFrames)
{
    // The desktop's sound settings list the streams under the program's name.
    SetWaveClientName("Morvel", "soundlab");
    switch (loop.Run(onFrames)) {
    // The loop reports Done when the sink returned false, so a measurement that has all it wants
    // ends here.
    case PlayCaptureLoop::Result::Done:
        return kExitOk;
    case PlayCaptureLoop::Result::NoSuchDevice:
    case PlayCaptureLoop::Result::BadFormat:
        Fail(loop.Message());
        return kExitUsage;
    case PlayCaptureLoop::Result::Unplugged:
        Fail(loop.Message());
        return kExitNoSignal;
    case PlayCaptureLoop::Result::NoServer:
    case PlayCaptureLoop::Result::NoDevice:
    case PlayCaptureLoop::Result::Stalled:
        break;
    }
    Fail(loop.Message());
    return kExitNoDevice;
}

PlayCaptureLoop::Setup MeasureRun::Setup() const
{
    // The play flag keeps its default; runs that only capture clear it on the copy they get.
    PlayCaptureLoop::Setup setup;
    setup.input = m_options.input;
    setup.output = m_options.output;
    setup.rate = m_options.rate;
    setup.format = m_options.format;
    return setup;
}
