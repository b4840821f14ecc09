// SPDX-License-Identifier: GPL-3.0-or-later
// What the octave analyser adds per spectrum on top of the dB spectrum: the
// bands summed from the longest spectrum (65536 points at 48000 Hz) under A
// weighting, at 1/3 and 1/12 octave, with the band Leq; and the microphone's
// correction of that spectrum. A buffer lasts 42.7 ms at 48000 Hz.
#include "analysis/BandLeq.h"
#include "analysis/MicCalibration.h"
#include "analysis/OctaveBands.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSize = 65536;
constexpr double kRate = 48000;

// A pink-sloped spectrum, as the analyser sees noise.
std::vector<double> Spectrum()
{
    std::vector<double> power(kSize / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = 1e-6 / (1.0 + static_cast<double>(k));
    return power;
}

void BM_OctaveBandsAnalyse(benchmark::State& state)
{
    const auto fraction = static_cast<OctaveBands::Fraction>(state.range(0));
    OctaveBands bands(fraction, kRate);
    BandLeq leq;
    const std::vector<double> power = Spectrum();
    BandLevels levels;
    for (auto _ : state) {
        bands.Analyse(power, kRate / kSize, 2.63, Weighting::A, levels);
        leq.Add(levels, 0.0427);
        benchmark::DoNotOptimize(levels.power.data());
    }
}
BENCHMARK(BM_OctaveBandsAnalyse)->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);

// A calibration file's usual hundred points spread from 10 Hz to 24 kHz.
void BM_MicCalibrationApplyToPower(benchmark::State& state)
{
    std::vector<MicPoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({10.0 * std::pow(2400.0, i / 99.0), std::sin(i * 0.3), 0});
    const MicCalibration mic(points, false, std::nullopt);
    const std::vector<double> spectrum = Spectrum();
    std::vector<double> power;
    for (auto _ : state) {
        power = spectrum;
        mic.ApplyToPower(power, kRate / kSize);
        benchmark::DoNotOptimize(power.data());
    }
}
BENCHMARK(BM_MicCalibrationApplyToPower)->Unit(benchmark::kMicrosecond);

} // namespace
