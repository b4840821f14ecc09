// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one 2048-frame stereo buffer of the function generator, float
// frames, for each shape on both channels at 48000 and 192000 Hz, at a low
// (20 Hz) and a high (15 kHz) frequency. A buffer lasts 42.7 ms at 48000 Hz
// and 10.7 ms at 192000 Hz; the band-limiting's cost grows with the number of
// edges a buffer holds, so the high tone is the dear case.
#include "audio/FunctionGenerator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kFrames = 2048;

void BM_FunctionGenerator(benchmark::State& state)
{
    const auto shape = static_cast<GeneratorShape>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    const auto hz = static_cast<double>(state.range(2));
    GeneratorSettings s;
    s.left.shape = s.right.shape = shape;
    s.left.frequencyHz = s.right.frequencyHz = hz;
    s.left.levelDbfs = s.right.levelDbfs = -20;
    s.left.duty = s.right.duty = 0.3;
    s.left.edgeWidth = s.right.edgeWidth = 0.02;
    s.rightPhaseDegrees = 90;
    FunctionGenerator g(rate);
    g.Apply(s);
    g.Restart();
    std::vector<float> frames(2 * kFrames);
    for (auto _ : state) {
        g.Fill(frames.data(), kFrames);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(static_cast<int>(rate)) + " Hz, " + std::to_string(static_cast<int>(hz)) +
                   " Hz tone");
}

void Shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "rate", "hz"});
    for (const GeneratorShape shape : {GeneratorShape::Sine, GeneratorShape::Square, GeneratorShape::Triangle,
                                       GeneratorShape::Sawtooth, GeneratorShape::Pulse, GeneratorShape::WhiteNoise,
                                       GeneratorShape::PinkNoise, GeneratorShape::PeriodicWhiteNoise})
        for (const int rate : {48000, 192000})
            for (const int hz : {20, 15000})
                b->Args({static_cast<int>(shape), rate, hz});
}
BENCHMARK(BM_FunctionGenerator)->Apply(Shapes);

// The dearest case there is: a square at 0.45 of 192000 Hz, an edge nearly
// every sample on both channels.
void BM_FunctionGeneratorTop(benchmark::State& state)
{
    GeneratorSettings s;
    s.left.shape = s.right.shape = GeneratorShape::Square;
    s.left.frequencyHz = s.right.frequencyHz = 86400;
    FunctionGenerator g(192000);
    g.Apply(s);
    g.Restart();
    std::vector<float> frames(2 * kFrames);
    for (auto _ : state) {
        g.Fill(frames.data(), kFrames);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FunctionGeneratorTop);

} // namespace
