// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the whole analysis of one shown 8192-byte buffer: left channel in,
// transform, power spectrum, peak and read-out text.
#include "analysis/SpectrumAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_SpectrumAnalysis(benchmark::State& state)
{
    // 1500 Hz at 48000 Hz on the left, a quieter 440 Hz on the right.
    const int nFrames = 2048;
    std::vector<int16_t> samples(2 * nFrames);
    for (int f = 0; f < nFrames; ++f) {
        samples[2 * f] = static_cast<int16_t>(std::trunc(10000.0 * std::sin(6.283185307179586 * 1500.0 * f / 48000.0)));
        samples[2 * f + 1] =
            static_cast<int16_t>(std::trunc(3000.0 * std::sin(6.283185307179586 * 440.0 * f / 48000.0)));
    }
    std::vector<double> re(FFT_MAX_POINTS), im(FFT_MAX_POINTS);
    const int byteCount = static_cast<int>(samples.size() * sizeof(int16_t));
    for (auto _ : state) {
        const int peakBin = AnalyseSpectrum(samples.data(), byteCount, re.data(), im.data());
        std::string text = FormatSpectrumReadout(re.data(), byteCount / 8, peakBin, 48000);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpectrumAnalysis);

} // namespace
