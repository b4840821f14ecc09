// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the distortion sweeps' capture side, which runs between two
// buffers on the thread that keeps the output fed (the command line's loop)
// or on the user-interface thread (the window): a whole sweep's captured
// frames, 2048-frame buffers as the loop hands them over, through
// ThdSweepCapture, with the analysis of every step's window. The longest
// buffer is the one that ends a step's window at 20 Hz (65536 samples).
#include "analysis/ThdSweepCapture.h"
#include "app/bench/ThdSweepSource.h"
#include "audio/SampleFormat.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kFrames = 2048;

// The sweep as it comes back unchanged: the source's own frames.
std::vector<float> Captured(const ThdSweepPlan& plan)
{
    ThdSweepSource source(plan);
    const size_t total = (plan.TotalFrames() / kFrames + 2) * kFrames;
    std::vector<int16_t> played(2 * total);
    source.Fill(played.data(), total, SampleFormat::S16);
    return std::vector<float>(played.begin(), played.end());
}

void Sweep(benchmark::State& state, const ThdSweepPlan& plan)
{
    const std::vector<float> captured = Captured(plan);
    size_t buffers = 0;
    for (auto _ : state) {
        ThdSweepCapture capture(plan, 0);
        for (size_t at = 0; at + kFrames <= captured.size() / 2 && capture.Add(&captured[2 * at], kFrames);
             at += kFrames)
            ++buffers;
        benchmark::DoNotOptimize(capture.Result().points.data());
    }
    state.counters["steps"] = static_cast<double>(plan.Steps().size());
    state.counters["buffer"] =
        benchmark::Counter(static_cast<double>(buffers), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 31 steps of 1/3 octave from 20 Hz to 20 kHz at -6 dBFS.
void BM_ThdSweepFrequencyCapture(benchmark::State& state)
{
    Sweep(state, ThdSweepPlan::Frequencies({}, 48000));
}
BENCHMARK(BM_ThdSweepFrequencyCapture)->Unit(benchmark::kMillisecond);

// 61 steps of 1 dB from -60 to 0 dBFS at 1 kHz.
void BM_ThdSweepLevelCapture(benchmark::State& state)
{
    Sweep(state, ThdSweepPlan::Levels({}, 48000));
}
BENCHMARK(BM_ThdSweepLevelCapture)->Unit(benchmark::kMillisecond);

} // namespace
