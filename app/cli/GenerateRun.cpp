// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/GenerateRun.h"

#include "app/cli/PlayCaptureLoop.h"
#include "app/cli/StopSignals.h"
#include "audio/FunctionGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

// Plays the function generator until a signal arrives or the wanted duration is reached. Run
// applies the settings to the generator before playback, one callback fills the output's buffers
// from it, and a second one counts frames and decides whether to go on.
GenerateRun::GenerateRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--generate")
{
}

int GenerateRun::Run()
{
    FunctionGenerator generator(m_options.rate);
    if (const GeneratorCheck check = generator.Apply(m_options.generator); check.problem != GeneratorProblem::None) {
        Fail(GeneratorProblemText(check, m_options.rate));
        return kExitUsage;
    }
    // Created before playback and held until Run returns, as Caught is asked during the loop and
    // again after it.
    const StopSignals stop;
    PlayCaptureLoop loop(
        [&generator](void* pFrames, size_t nFrames, SampleFormat format) {
            generator.FillBytes(pFrames, static_cast<int>(nFrames), format);
        },
        Setup());
    // 0: until a signal stops it.
    const uint64_t wanted = m_options.durationSeconds > 0
                                ? static_cast<uint64_t>(std::llround(m_options.durationSeconds * m_options.rate))
                                : UINT64_MAX;
    uint64_t played = 0;
    const GeneratorChannel& left = m_options.generator.left;
    std::fprintf(stderr, "playing at %.2f Hz, %.2f dBFS, the right channel %.2f degrees ahead, %s\n", left.frequencyHz,
                 left.levelDbfs, m_options.generator.rightPhaseDegrees,
                 wanted == UINT64_MAX ? "until stopped (Ctrl+C)" : "for the --duration");
    // The count moves on by whole blocks, so the end falls on a block's edge: 48000 wanted frames
    // in blocks of 1024 stop after 47 blocks, at 48128.
    const int code = Play(loop, [&](const float*, size_t nFrames) {
        played += nFrames;
        return StopSignals::Caught() == 0 && played < wanted;
    });
    if (code != kExitOk)
        return code;
    // Being stopped by a signal is a normal end: it is reported with the time played, and the exit
    // code stays kExitOk.
    if (StopSignals::Caught() != 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(played) / m_options.rate);
        Fail(std::string("stopped by ") + StopSignals::Name(StopSignals::Caught()) + " after " + seconds);
    }
    return kExitOk;
}
