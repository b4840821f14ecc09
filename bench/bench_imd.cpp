// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the intermodulation measurement's pieces: one analysis window of
// 65536 samples (what the "互调" window runs on the user-interface thread
// once every 1.37 s at 48000 Hz, and the command line once a window), and
// filling one playback buffer of 2048 stereo frames with the two tones.
#include "analysis/Intermodulation.h"
#include "audio/TwoToneSource.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_IntermodulationWindow(benchmark::State& state)
{
    const ImdSettings settings = ImdSettings::For(static_cast<ImdStandard>(state.range(0)));
    TwoToneSource tones(48000, settings.f1Hz, settings.f2Hz, settings.ratio, -6);
    std::vector<double> sum(65536);
    tones.FillUnit(sum.data(), sum.size());
    std::vector<float> samples(sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        samples[i] = static_cast<float>(sum[i] + 0.01 * sum[i] * sum[i]);
    Intermodulation imd;
    for (auto _ : state) {
        ImdReport report = imd.Analyze(samples.data(), static_cast<int>(samples.size()), 48000, settings);
        benchmark::DoNotOptimize(report.imdPercent);
    }
}
BENCHMARK(BM_IntermodulationWindow)
    ->Arg(static_cast<int>(ImdStandard::Smpte))
    ->Arg(static_cast<int>(ImdStandard::Ccif));

void BM_TwoToneFill(benchmark::State& state)
{
    std::vector<int16_t> frames(2 * 2048);
    TwoToneSource tones(48000, 60, 7000, 4, -6);
    for (auto _ : state) {
        tones.FillStereo(frames.data(), 2048, SampleFormat::S16);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoToneFill);

} // namespace
