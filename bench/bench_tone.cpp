// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of filling one 8192-byte playback buffer (2048 stereo frames, 4096
// samples) with a tone: the control panel's generator, the instruments' tone
// (SineSource: a rotating phasor, triangular dither), and beside it the two
// fills the instruments had before it, a sin() a sample, kept here as the
// yardstick.
#include "audio/SineSource.h"
#include "audio/ToneGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr size_t kFrames = 2048;

void BM_GenerateSine(benchmark::State& state)
{
    std::vector<int16_t> samples(2 * kFrames);
    for (auto _ : state) {
        GenerateSine(samples.data(), static_cast<int>(samples.size()), 2300, 48000);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateSine);

void BM_SineSource(benchmark::State& state)
{
    std::vector<int16_t> frames(2 * kFrames);
    SineSource source(48000);
    source.SetFrequency(997);
    source.SetLevel(-6);
    for (auto _ : state) {
        source.FillStereo16(frames.data(), kFrames);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SineSource);

// The tab's test tone before SineSource: sin() of an accumulated phase, no
// dither.
void BM_OldTabTone(benchmark::State& state)
{
    std::vector<int16_t> frames(2 * kFrames);
    const double amplitude = 32767.0 * std::pow(10.0, -6.0 / 20.0);
    const double step = 2.0 * std::numbers::pi * 997.0 / 48000.0;
    double phase = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kFrames; ++i) {
            const auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
            frames[2 * i] = s;
            frames[2 * i + 1] = s;
            phase += step;
            if (phase >= 2.0 * std::numbers::pi)
                phase -= 2.0 * std::numbers::pi;
        }
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OldTabTone);

// The command line's tone before SineSource: sin() of the frame count's
// phase reduced by fmod, triangular dither from two draws of a linear
// congruential generator.
void BM_OldCommandLineTone(benchmark::State& state)
{
    std::vector<int16_t> frames(2 * kFrames);
    const double amplitude = 32767.0 * std::pow(10.0, -6.0 / 20.0);
    const double step = 2.0 * std::numbers::pi * 997.0 / 48000.0;
    uint64_t frame = 0;
    uint32_t noise = 1;
    auto uniform = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / 16777216.0;
    };
    for (auto _ : state) {
        for (size_t i = 0; i < kFrames; ++i, ++frame) {
            const double phase = std::fmod(static_cast<double>(frame) * step, 2 * std::numbers::pi);
            const double value = amplitude * std::sin(phase) + uniform() - uniform();
            const auto s = static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
            frames[2 * i] = s;
            frames[2 * i + 1] = s;
        }
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OldCommandLineTone);

} // namespace
