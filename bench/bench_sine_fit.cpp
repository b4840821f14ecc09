// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's residual: the sine fit of the fundamental over the
// least stretch it is fitted on (16384 frames, a sweep of 1 ms/div and the
// history around it) and over 65536, started from the analyser's frequency,
// and the residual of a sweep of 480 frames.
#include "analysis/SineFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

static void BM_SineFit(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<float> x(static_cast<size_t>(n));
    uint32_t random = 12345;
    for (int i = 0; i < n; ++i) {
        random = random * 1664525u + 1013904223u;
        const double dPhase = 6.283185307179586 * 997.0 * i / 48000.0;
        x[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(dPhase) + 0.0005 * std::sin(2 * dPhase) +
                                                       1e-5 * (static_cast<int32_t>(random) / 2147483648.0));
    }
    std::vector<float> residual(480);
    for (auto _ : state) {
        const SineFit::Result fit = SineFit::Fit(x.data(), x.size(), 48000, 997.004);
        SineFit::Residual(fit, x.data() + n / 2, residual.size(), n / 2, residual.data());
        benchmark::DoNotOptimize(fit.amplitude);
        benchmark::DoNotOptimize(residual[0]);
    }
}
BENCHMARK(BM_SineFit)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);
