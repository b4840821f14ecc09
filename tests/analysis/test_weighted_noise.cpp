// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/NoiseWeighting.h"
#include "analysis/ToneAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

using Band = NoiseWeighting::Band;
using Curve = NoiseWeighting::Curve;

struct Line {
    double hz, amplitude;
};

// Sines (the first the fundamental) plus white Gaussian noise of RMS sigma,
// rounded to float as the capture path does.
std::vector<float> Signal(int n, double rate, const std::vector<Line>& lines, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, sigma);
    std::vector<float> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = gauss(random);
        for (const Line& l : lines) {
            const double cycles = l.hz * i / rate;
            v += l.amplitude * std::sin(kTwoPi * (cycles - std::floor(cycles)) + 0.3);
        }
        samples[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return samples;
}

// White noise of variance sigma^2 spreads evenly over 0 to half the rate;
// through the weighting its mean square over [lo, hi] is sigma^2 times the
// weighting's mean there: Simpson's rule over a fine grid.
double WeightedWhite(Curve curve, double sigma, double rate, double lo, double hi)
{
    const int steps = 200000;
    const double h = (hi - lo) / steps;
    double sum = NoiseWeighting::PowerGain(curve, lo) + NoiseWeighting::PowerGain(curve, hi);
    for (int i = 1; i < steps; ++i)
        sum += (i % 2 ? 4.0 : 2.0) * NoiseWeighting::PowerGain(curve, lo + i * h);
    return sigma * sigma * (sum * h / 3.0) / (rate / 2.0);
}

double Dbfs(double meanSquare)
{
    return 10.0 * std::log10(2.0 * meanSquare);
}

// The mean square a report's weighted noise stands for.
double MeanSquare(const WeightedNoise& w)
{
    return std::pow(10.0, w.noiseDbfs / 10.0) / 2.0;
}

// One window of white noise reads its weighted level to some 0.1 dB (the
// ITU-R 468 curve weighs few bins); the mean of a few windows' reads within
// a quarter of that, which leaves the analysis' own error to show.
constexpr int kWindows = 8;

struct Averaged {
    double noise[NoiseWeighting::kCurves] = {};       // mean square
    double fundamental[NoiseWeighting::kCurves] = {}; // over the mean noise
    ToneReport last;
};

Averaged Average(ToneAnalyzer& analyzer, int n, double rate, const std::vector<Line>& lines, double sigma)
{
    Averaged a;
    double dFundamental = 0;
    for (int w = 0; w < kWindows; ++w) {
        const std::vector<float> x = Signal(n, rate, lines, sigma, 100u + static_cast<unsigned>(w));
        a.last = analyzer.Analyze(x.data(), n, rate);
        EXPECT_TRUE(a.last.tone);
        for (int c = 0; c < NoiseWeighting::kCurves; ++c) {
            a.noise[c] += MeanSquare(a.last.weighted[static_cast<size_t>(c)]) / kWindows;
            // The SNR gives the fundamental back against its own noise.
            dFundamental += std::pow(10.0, a.last.weighted[static_cast<size_t>(c)].snrDb / 10.0) *
                            MeanSquare(a.last.weighted[static_cast<size_t>(c)]) / kWindows / NoiseWeighting::kCurves;
        }
    }
    for (int c = 0; c < NoiseWeighting::kCurves; ++c)
        a.fundamental[c] = dFundamental;
    return a;
}

constexpr Curve kCurves[] = {Curve::Flat, Curve::A, Curve::Itu468};

TEST(WeightedNoise, WhiteNoiseUnderEachWeightingReadsTheWeightingsIntegral)
{
    struct Case {
        double rate;
        int n;
        Band band;
        double hi; // the band's top as it holds at this rate
    };
    const Case cases[] = {
        {48000, 65536, Band::To20k, 20000}, {48000, 65536, Band::To22k, 22000},  {44100, 65536, Band::To20k, 20000},
        {44100, 65536, Band::To22k, 22000}, {96000, 131072, Band::To20k, 20000}, {32000, 65536, Band::To22k, 16000},
    };
    const double sigma = 1e-4, amplitude = 0.5;
    const double fundamental = amplitude * amplitude / 2.0;
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        analyzer.SetNoiseBand(c.band);
        const Averaged a = Average(analyzer, c.n, c.rate, {{997.3, amplitude}}, sigma);
        const double lo = NoiseWeighting::BandLowHz(c.band);
        EXPECT_EQ(a.last.noiseBandLowHz, lo);
        EXPECT_EQ(a.last.noiseBandHighHz, c.hi);
        for (Curve curve : kCurves) {
            const double expected = WeightedWhite(curve, sigma, c.rate, lo, c.hi);
            const int i = static_cast<int>(curve);
            EXPECT_NEAR(Dbfs(a.noise[i]), Dbfs(expected), 0.1) << c.rate << " Hz, curve " << i;
            EXPECT_NEAR(10.0 * std::log10(a.fundamental[i] / expected), 10.0 * std::log10(fundamental / expected), 0.1)
                << c.rate << " Hz, curve " << i;
        }
    }
}

TEST(WeightedNoise, LinesJustInsideOrOutsideTheBandCountOnlyWhenInside)
{
    // A line at 21 Hz lies in 20 Hz - 20 kHz only, one at 21 kHz in 22 Hz -
    // 22 kHz only; a long window keeps their lobes (+-0.7 Hz) clear of the
    // edges. Neither is a harmonic, so each is noise where the band holds it.
    const double rate = 48000, sigma = 1e-5, line = 1e-2;
    const int n = 262144;
    const std::vector<float> x = Signal(n, rate, {{1000.0, 0.5}, {21.0, line}, {21000.0, line}}, sigma, 5);
    struct Case {
        Band band;
        double inside; // the line the band holds
    };
    const Case cases[] = {{Band::To20k, 21.0}, {Band::To22k, 21000.0}};
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        analyzer.SetNoiseBand(c.band);
        const ToneReport r = analyzer.Analyze(x.data(), n, rate);
        ASSERT_TRUE(r.tone);
        for (Curve curve : kCurves) {
            const double expected = WeightedWhite(curve, sigma, rate, NoiseWeighting::BandLowHz(c.band),
                                                  NoiseWeighting::BandHighHz(c.band)) +
                                    line * line / 2.0 * NoiseWeighting::PowerGain(curve, c.inside);
            EXPECT_NEAR(r.Weighted(curve).noiseDbfs, Dbfs(expected), 0.1)
                << static_cast<int>(c.band) << ", curve " << static_cast<int>(curve);
        }
    }
}

TEST(WeightedNoise, HarmonicsAreNotNoiseNorIsAToneFarAboveIt)
{
    // A tone near full scale with harmonics 40 dB down over noise 120 dB
    // down: the weighted noise is the noise's alone, the lobes of the
    // fundamental and the harmonics filled with the noise around them, and
    // the tone's power does not drown the noise's in rounding.
    const double rate = 48000, sigma = 1e-6;
    const std::vector<Line> lines = {{1000.0, 0.9}, {2000.0, 9e-3}, {3000.0, 9e-3}, {5000.0, 9e-3}, {7000.0, 9e-3}};
    ToneAnalyzer analyzer;
    const Averaged a = Average(analyzer, 65536, rate, lines, sigma);
    for (Curve curve : kCurves) {
        const double expected = WeightedWhite(curve, sigma, rate, 20.0, 20000.0);
        EXPECT_NEAR(Dbfs(a.noise[static_cast<int>(curve)]), Dbfs(expected), 0.1) << static_cast<int>(curve);
    }
    EXPECT_NEAR(a.last.Weighted(Curve::Flat).snrDb - a.last.snrDb, 10.0 * std::log10(24000.0 / 19980.0), 0.2);
}

} // namespace
