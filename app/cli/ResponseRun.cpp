// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ResponseRun.h"

#include "analysis/MeasureExport.h"
#include "app/cli/PlayCaptureLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Plays a log sweep, gathers both captured channels as fractions of full scale and analyses them
// once the capture has ended. The sweep fixes how many frames are collected, and the analysis
// status decides whether there is a result to write or only a message and an exit code. Figure
// turns numbers into text for the messages and the printed summary, and SnrText builds on it for a
// ratio that came out infinite.
std::string Figure(const char* format, double value)
{
    // Infinity and NaN give an empty text, so a unit that is part of the format disappears with
    // the number.
    if (!std::isfinite(value))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Any fraction but 3, 6 or 12, zero included, means no smoothing.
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

// The signal-to-noise ratio as printed. An input exactly silent before the
// sweep came back (+inf) had every sample there below half a 16-bit step:
// the sweep's mean square over that is the ratio's lower bound.
std::string SnrText(const ResponseResult& result, const std::vector<float>& left, const LogSweep& sweep)
{
    // Finite ratios take this way out, and so do NaN and minus infinity, which Figure turns into
    // an empty text.
    if (!std::isinf(result.snrDb) || result.snrDb < 0)
        return Figure("%.1f dB", result.snrDb);
    // Index of the sweep's first sample in the capture. With 4800 lead samples a latency of 100.6
    // gives 4901, and one of -0.7 is held at 4800, so the lead itself is never counted as signal.
    const auto arrival = static_cast<size_t>(static_cast<double>(sweep.LeadSamples()) +
                                             std::max(0.0, std::round(result.latencySamples)));
    const size_t end = std::min(left.size(), arrival + sweep.SweepSamples());
    double squares = 0;
    for (size_t i = arrival; i < end; ++i)
        squares += static_cast<double>(left[i]) * left[i];
    // Samples are fractions of full scale here, so half a 16-bit step is 1/65536. A captured sine
    // of peak 0.5 has a mean square of 0.125, which over the square of that gives about 87.3 dB.
    const double halfStep = 0.5 / 32768.0;
    // An empty range would divide by zero, hence the test.
    const double signal = end > arrival ? squares / static_cast<double>(end - arrival) : 0.0;
    return Figure("> %.1f dB", 10 * std::log10(signal / (halfStep * halfStep))) +
           " (the input was silent before the sweep)";
}

} // namespace

ResponseRun::ResponseRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-response")
{
}

int ResponseRun::Run()
{
    // Done before anything is played, so that a file that can't be opened costs no measurement.
    if (!OpenFile())
        return kExitFile;

    LogSweep::Settings settings;
    settings.sampleRate = m_options.rate;
    settings.fromHz = m_options.fromHz;
    settings.toHz = m_options.toHz;
    settings.levelDbfs = m_options.levelDbfs;
    const LogSweep sweep(settings);
    SweepResponse analysis(sweep);

    // Both inputs from the first frame the loop hands over, which it takes
    // before the sweep's first sample can have come back: what lies between
    // is part of the latency.
    const size_t wanted = sweep.Samples().size() + analysis.ExtraSamples(kMaxLatencySeconds);
    // measured: the channel measured; other: the other one, the reference
    // when there is one.
    const int channel = m_options.channel == 1 ? 1 : 0;
    // The two names swap together with the channel: measuring channel 1 makes "right" the measured
    // side and "left" the reference.
    const std::string measuredName = channel == 1 ? "right" : "left";
    const std::string referenceName = channel == 1 ? "left" : "right";
    std::vector<float> measured, other;
    // Reserving the whole length keeps push_back from reallocating inside the callback while audio
    // is running.
    measured.reserve(wanted);
    other.reserve(wanted);
    auto onFrames = [&](const float* pFrames, size_t nFrames) {
        // The limit is tested for each frame, so a last buffer that is only partly needed is cut,
        // and both vectors end with exactly the wanted length.
        for (size_t i = 0; i < nFrames && measured.size() < wanted; ++i) {
            // The loop delivers 16-bit steps, so -16384 becomes -0.5. With channel 1 the measured
            // sample is at 2 * i + 1 and the other at 2 * i.
            measured.push_back(pFrames[2 * i + channel] * (1.0f / 32768.0f));
            other.push_back(pFrames[2 * i + 1 - channel] * (1.0f / 32768.0f));
        }
        // False ends the loop, once the last wanted frame is in.
        return measured.size() < wanted;
    };

    // The source goes on with silence after the sweep, which leaves time to capture a late return
    // and its tail.
    PlayCaptureLoop loop(PlayCaptureLoop::Once(sweep.Samples()), Setup());
    if (const int code = Play(loop, onFrames); code != kExitOk)
        return code;

    const auto reference = m_options.referenceRight ? SweepResponse::Reference::Right : SweepResponse::Reference::Sweep;
    // Without a reference channel an empty span is passed, and the sweep itself serves as
    // reference.
    const ResponseResult result =
        analysis.Analyze(measured, m_options.referenceRight ? std::span<const float>(other) : std::span<const float>(),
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
        // The ratio is good enough here although the status is TooWeak, so the reference channel
        // gets the blame. Plus infinity passes this test too, which leaves only minus infinity for
        // the isinf branch below.
        if (result.snrDb >= SweepResponse::kMinSnrDb)
            Fail("no sweep came back on the input's " + referenceName +
                 " channel, the reference (is the output wired straight to it?)");
        else if (std::isinf(result.snrDb))
            Fail("no sweep came back on the input's " + measuredName +
                 " channel: it was silent where the sweep should be (is the "
                 "circuit connected to the output and the input, and powered?)");
        else
            Fail("no sweep came back on the input's " + measuredName + " channel, or too weak: " +
                 Figure("%.1f", result.snrDb) + " dB over the noise, " + Figure("%.0f", SweepResponse::kMinSnrDb) +
                 " dB needed (is the circuit connected to the output and the input, and powered?)");
        return kExitNoSignal;
    }

    if (!WriteFile(ResponseCsv(result)))
        return kExitFile;
    // With the file on standard output the figures go beside it.
    std::FILE* out = m_options.csvPath == "-" ? stderr : stdout;
    // Rounded first, so that a latency of a hair below zero reads 0, not -0.
    auto rounded = [](double value, double step) { return std::round(value / step) * step + 0.0; };
    const std::string of = m_options.referenceRight ? " of the reference (" + referenceName + ") input" : "";
    // A latency of -0.0004 ms is -0.4 steps of 0.001, rounds to -0, and adding 0.0 turns that into
    // a plain 0.
    std::fprintf(out, "latency%s: %.3f ms (%.2f samples at %u Hz)\n", of.c_str(), rounded(result.latencyMs, 0.001),
                 rounded(result.latencySamples, 0.01), m_options.rate);
    std::fprintf(out, "signal-to-noise ratio: %s\n", SnrText(result, measured, sweep).c_str());
    return kExitOk;
}
