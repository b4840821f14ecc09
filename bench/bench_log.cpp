// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the log (analysis/SignalLog, as `soundlab --log` and the "记录" window run
// it), at 48000 and 192000 Hz:
// - BM_LogInterval: a quarter-second interval's frames in 42.7 ms buffers,
//   ending in its row: the levels of every buffer, then the analysis of the
//   newest window (ToneAnalyzer::WindowFor the rate: 1.37 s) and the
//   counter's frequency; the shortest interval, so the most a log costs.
// - BM_LogBuffer: one 42.7 ms buffer of a log every 60 s, its row's cost
//   spread over the interval's buffers.
#include "analysis/SignalLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Frames of a 997 Hz tone with a -60 dB second harmonic, in 16-bit steps.
std::vector<float> Tone(unsigned rate, size_t frames)
{
    std::vector<float> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = 6.283185307179586 * 997.0 * static_cast<double>(i) / rate;
        const float s = static_cast<float>(16384.0 * (std::sin(phase) + 0.001 * std::sin(2 * phase)));
        out[2 * i] = s;
        out[2 * i + 1] = -s;
    }
    return out;
}

// Pushes `frames` in buffers of 42.7 ms.
long PushInBuffers(SignalLog& log, const std::vector<float>& tone, size_t frames, unsigned rate)
{
    const size_t buffer = static_cast<size_t>(2048.0 * rate / 48000);
    long rows = 0;
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(buffer, frames - done);
        log.Push(tone.data(), n, [&rows](const LogRow&) { ++rows; });
        done += n;
    }
    return rows;
}

void BM_LogInterval(benchmark::State& state)
{
    const auto rate = static_cast<unsigned>(state.range(0));
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = 0.25;
    log.Start(settings, rate);
    const std::vector<float> tone = Tone(rate, static_cast<size_t>(ToneAnalyzer::WindowFor(rate)));
    // A whole window held first: every row then analyses a full one.
    PushInBuffers(log, tone, tone.size() / 2, rate);
    long rows = 0;
    for (auto _ : state)
        rows += PushInBuffers(log, tone, log.IntervalFrames(), rate);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LogInterval)->Arg(48000)->Arg(192000)->Unit(benchmark::kMicrosecond);

void BM_LogBuffer(benchmark::State& state)
{
    const auto rate = static_cast<unsigned>(state.range(0));
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = 60;
    log.Start(settings, rate);
    const std::vector<float> tone = Tone(rate, static_cast<size_t>(ToneAnalyzer::WindowFor(rate)));
    PushInBuffers(log, tone, tone.size() / 2, rate);
    const size_t buffer = static_cast<size_t>(2048.0 * rate / 48000);
    long rows = 0;
    for (auto _ : state)
        log.Push(tone.data(), buffer, [&rows](const LogRow&) { ++rows; });
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LogBuffer)->Arg(48000)->Arg(192000)->Unit(benchmark::kMicrosecond);

} // namespace
