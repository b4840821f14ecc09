// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ResponseRun.h"

#include "analysis/MeasureExport.h"
#include "app/cli/PlayCaptureLoop.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::string Figure(const char* format, double value)
{
    if (!std::isfinite(value))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

SweepResponse::Smoothing SmoothingOf(int fraction)
{
    switch (fraction) {
    case 3:
        return SweepResponse::Smoothing::Third;
    case 6:
        return SweepResponse::Smoothing::Sixth;
    case 12:
        return SweepResponse::Smoothing::Twelfth;
    default:
        return SweepResponse::Smoothing::None;
    }
}

} // namespace

ResponseRun::ResponseRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-response")
{
}

int ResponseRun::Run()
{
    if (!OpenFile())
        return kExitFile;

    LogSweep::Settings settings;
    settings.sampleRate = PlayCaptureLoop::kSampleRate;
    settings.fromHz = m_options.fromHz;
    settings.toHz = m_options.toHz;
    settings.levelDbfs = m_options.levelDbfs;
    const LogSweep sweep(settings);
    SweepResponse analysis(sweep);

    // Both inputs from the first captured frame, which is taken as the
    // moment the sweep's first sample was played: what lies between is
    // part of the latency.
    const size_t wanted = sweep.Samples().size() + analysis.ExtraSamples(kMaxLatencySeconds);
    std::vector<float> left, right;
    left.reserve(wanted);
    right.reserve(wanted);
    auto onFrames = [&](const int16_t* pFrames, size_t nFrames) {
        for (size_t i = 0; i < nFrames && left.size() < wanted; ++i) {
            left.push_back(static_cast<float>(pFrames[2 * i]) / 32768.0f);
            right.push_back(static_cast<float>(pFrames[2 * i + 1]) / 32768.0f);
        }
        return left.size() < wanted;
    };

    PlayCaptureLoop loop(PlayCaptureLoop::Once(sweep.Samples()));
    if (const int code = Play(loop, onFrames); code != kExitOk)
        return code;

    const auto reference = m_options.referenceRight ? SweepResponse::Reference::Right : SweepResponse::Reference::Sweep;
    const ResponseResult result =
        analysis.Analyze(left, m_options.referenceRight ? std::span<const float>(right) : std::span<const float>(),
                         reference, SmoothingOf(m_options.smoothing));
    switch (result.status) {
    case ResponseResult::Status::Ok:
        break;
    case ResponseResult::Status::Overload:
        Fail("the input overloaded (samples at full scale): lower --level or the circuit's gain");
        return kExitNoSignal;
    case ResponseResult::Status::Truncated:
        Fail("the sweep came back too late to be recorded whole (more than " +
             Figure("%.1f", kMaxLatencySeconds + sweep.GetSettings().tailSeconds) + " s of latency?)");
        return kExitNoSignal;
    case ResponseResult::Status::TooWeak:
        if (result.snrDb >= SweepResponse::kMinSnrDb)
            Fail("no sweep came back on the input's right channel, the reference (is the output wired straight "
                 "to it?)");
        else
            Fail("no sweep came back on the input's left channel, or too weak: " + Figure("%.1f", result.snrDb) +
                 " dB over the noise (is the circuit connected to the output and the input, and powered?)");
        return kExitNoSignal;
    }

    if (!WriteFile(ResponseCsv(result)))
        return kExitFile;
    // With the file on standard output the figures go beside it.
    std::FILE* out = m_options.csvPath == "-" ? stderr : stdout;
    // Rounded first, so that a latency of a hair below zero reads 0, not -0.
    auto rounded = [](double value, double step) { return std::round(value / step) * step + 0.0; };
    std::fprintf(out, "latency%s: %.3f ms (%.2f samples at %u Hz)\n",
                 m_options.referenceRight ? " of the reference (right) input" : "", rounded(result.latencyMs, 0.001),
                 rounded(result.latencySamples, 0.01), PlayCaptureLoop::kSampleRate);
    std::fprintf(out, "signal-to-noise ratio: %s dB\n", Figure("%.1f", result.snrDb).c_str());
    return kExitOk;
}
