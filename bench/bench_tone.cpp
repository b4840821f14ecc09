// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of filling one 8192-byte playback buffer (4096 samples) with the tone.
#include "audio/ToneGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_GenerateSine(benchmark::State& state)
{
    std::vector<int16_t> samples(4096);
    for (auto _ : state) {
        GenerateSine(samples.data(), static_cast<int>(samples.size()), 2300, 48000);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateSine);

} // namespace
