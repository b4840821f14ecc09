// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one update of the measurement page: the tone analysis of the last
// 65536 samples of one channel, the frequency from the newest 32768 of them
// (as the page reads it at 48000 Hz) and the levels of both channels of the
// latest 2048-frame buffer.
#include "analysis/ToneAnalyzer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void BM_MeasurementUpdate(benchmark::State& state)
{
    const int nWindow = 65536, nFrames = 2048;
    // 997 Hz at 48000 Hz with a -60 dB second harmonic and a little noise.
    std::vector<float> window(nWindow);
    uint32_t random = 12345;
    for (int i = 0; i < nWindow; ++i) {
        random = random * 1664525u + 1013904223u;
        const double dPhase = 6.283185307179586 * 997.0 * i / 48000.0;
        window[i] = static_cast<float>(0.5 * std::sin(dPhase) + 0.0005 * std::sin(2 * dPhase) +
                                       1e-5 * (static_cast<int32_t>(random) / 2147483648.0));
    }
    std::vector<int16_t> frames(2 * nFrames);
    for (int f = 0; f < nFrames; ++f) {
        frames[2 * f] = static_cast<int16_t>(window[nWindow - nFrames + f] * 32768.0f);
        frames[2 * f + 1] = static_cast<int16_t>(-frames[2 * f] / 2);
    }
    ToneAnalyzer analyzer;
    const int nShort = nWindow / 2;
    analyzer.Analyze(window.data(), nWindow, 48000); // plans the transforms
    analyzer.Analyze(window.data() + nShort, nShort, 48000);
    for (auto _ : state) {
        const ToneReport report = analyzer.Analyze(window.data(), nWindow, 48000);
        const ToneReport quick = analyzer.Analyze(window.data() + nShort, nShort, 48000);
        const ChannelLevels left = MeasureLevels(frames.data(), nFrames, 0);
        const ChannelLevels right = MeasureLevels(frames.data(), nFrames, 1);
        benchmark::DoNotOptimize(report.thdDb);
        benchmark::DoNotOptimize(quick.frequencyHz);
        benchmark::DoNotOptimize(left.rms);
        benchmark::DoNotOptimize(right.rms);
    }
}
BENCHMARK(BM_MeasurementUpdate)->Unit(benchmark::kMicrosecond);

// The same update as the page makes it of a chosen device's float input at
// the rate given: the analysis of 65536 samples, the frequency from the
// newest power of two within 0.75 s when that is shorter, and the levels of
// both channels over the last quarter second.
void BM_MeasurementUpdateAtRate(benchmark::State& state)
{
    const int nRate = static_cast<int>(state.range(0));
    const int nWindow = 65536, nFrames = nRate / 4;
    int nShort = 1024;
    while (nShort * 2 <= nRate * 3 / 4 && nShort * 2 <= nWindow)
        nShort *= 2;
    std::vector<float> window(nWindow);
    uint32_t random = 12345;
    for (int i = 0; i < nWindow; ++i) {
        random = random * 1664525u + 1013904223u;
        const double dPhase = 6.283185307179586 * 997.0 * i / nRate;
        window[i] = static_cast<float>(0.5 * std::sin(dPhase) + 0.0005 * std::sin(2 * dPhase) +
                                       1e-7 * (static_cast<int32_t>(random) / 2147483648.0));
    }
    // Frames in 16-bit steps, as the instruments hold them.
    std::vector<float> frames(2 * static_cast<size_t>(nFrames));
    for (int f = 0; f < nFrames; ++f) {
        frames[2 * f] = window[static_cast<size_t>(nWindow - 1 - f % nWindow)] * 32768.0f;
        frames[2 * f + 1] = -frames[2 * f] / 2;
    }
    ToneAnalyzer analyzer;
    analyzer.Analyze(window.data(), nWindow, nRate);
    if (nShort < nWindow)
        analyzer.Analyze(window.data() + (nWindow - nShort), nShort, nRate);
    for (auto _ : state) {
        const ToneReport report = analyzer.Analyze(window.data(), nWindow, nRate);
        if (nShort < nWindow) {
            const ToneReport quick = analyzer.Analyze(window.data() + (nWindow - nShort), nShort, nRate);
            benchmark::DoNotOptimize(quick.frequencyHz);
        }
        const ChannelLevels left = MeasureLevels(frames.data(), static_cast<size_t>(nFrames), 0);
        const ChannelLevels right = MeasureLevels(frames.data(), static_cast<size_t>(nFrames), 1);
        benchmark::DoNotOptimize(report.thdDb);
        benchmark::DoNotOptimize(left.rms);
        benchmark::DoNotOptimize(right.rms);
    }
}
BENCHMARK(BM_MeasurementUpdateAtRate)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

} // namespace
