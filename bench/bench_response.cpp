// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the frequency response measurement beside its recording: making
// the sweep, and analysing a recording as long as `soundlab
// --measure-response` takes (the sweep's 2.5 s and 0.8 s for the latency at
// 48000 Hz), against the sweep and against the right input. The whole
// measurement is the recording's 3.3 s plus these; README gives the command
// that times it on a sound server.
#include "analysis/SweepResponse.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_ResponseSweep(benchmark::State& state)
{
    for (auto _ : state) {
        const LogSweep sweep(LogSweep::Settings{});
        benchmark::DoNotOptimize(sweep.Samples().data());
    }
}
BENCHMARK(BM_ResponseSweep)->Unit(benchmark::kMillisecond);

void BM_ResponseAnalysis(benchmark::State& state)
{
    const LogSweep sweep(LogSweep::Settings{});
    SweepResponse analysis(sweep);
    // A straight path 300 samples long, recorded as long as the command
    // line records.
    std::vector<float> rec(sweep.Samples().size() + analysis.ExtraSamples(0.8), 0.0f);
    for (size_t i = 0; i < sweep.Samples().size(); ++i)
        rec[i + 300] = static_cast<float>(sweep.Samples()[i]);
    const bool twoChannels = state.range(0) != 0;
    const auto reference = twoChannels ? SweepResponse::Reference::Right : SweepResponse::Reference::Sweep;
    const std::span<const float> right = twoChannels ? std::span<const float>(rec) : std::span<const float>();
    analysis.Analyze(rec, right, reference); // plans the transforms
    for (auto _ : state) {
        const ResponseResult r = analysis.Analyze(rec, right, reference);
        benchmark::DoNotOptimize(r.points.data());
    }
}
BENCHMARK(BM_ResponseAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
