// SPDX-License-Identifier: GPL-3.0-or-later
// Octave bands against IEC 61260-1's frequencies and against analytic levels:
// pink noise through the spectrum's own window reads flat, a tone reads its
// level in its band and nothing in the next, a tone on an edge is shared.
#include "analysis/DbSpectrum.h"
#include "analysis/OctaveBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Fraction = OctaveBands::Fraction;

const double kG = std::pow(10.0, 0.3);

std::vector<float> Sine(int n, double dHz, double dAmplitude, double dRate)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(dAmplitude * std::sin(2 * M_PI * dHz * i / dRate + 0.4));
    return x;
}

// The power a tone of unit power reads in the bins around it through the
// 7-term Blackman-Harris window, sampled every 1/16 bin from -8.5 to +8.5
// bins off the tone: measured with the spectrum itself.
std::vector<double> WindowKernel()
{
    constexpr int n = 4096, kSteps = 16, kReach = 8;
    std::vector<double> kernel(static_cast<size_t>((2 * kReach + 1) * kSteps + 1), 0.0);
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = n;
    s.window = DbSpectrum::Window::BlackmanHarris7;
    EXPECT_TRUE(spectrum.SetSettings(s));
    const int k0 = 1000;
    for (int step = -kSteps / 2; step <= kSteps / 2; ++step) {
        const double d = static_cast<double>(step) / kSteps;
        const std::vector<float> x = Sine(n, (k0 + d) * 48000.0 / n, 1.0, 48000.0);
        EXPECT_TRUE(spectrum.Update(x.data(), 48000.0));
        for (int j = -kReach; j <= kReach; ++j) {
            // Bin k0 + j sits j - d bins from the tone.
            const int u = (j * kSteps - step) + (kReach * kSteps + kSteps / 2);
            kernel[static_cast<size_t>(u)] = spectrum.Power()[static_cast<size_t>(k0 + j)];
        }
    }
    return kernel;
}

// The mean power spectrum of pink noise (power density c / f from 5 Hz to
// half the rate) through the window: every sliver of the density is a tone
// that the kernel spreads over the bins around it.
std::vector<double> PinkSpectrum(int n, double dRate, double c)
{
    const std::vector<double> kernel = WindowKernel();
    constexpr int kSteps = 16, kReach = 8;
    const double h = dRate / n;
    std::vector<double> power(static_cast<size_t>(n / 2 + 1), 0.0);
    for (size_t k = 0; k < power.size(); ++k) {
        double sum = 0;
        for (size_t u = 0; u < kernel.size(); ++u) {
            const double offset = static_cast<double>(u) / kSteps - (kReach + 0.5);
            const double f = (static_cast<double>(k) + offset) * h;
            if (f >= 5.0 && f <= dRate / 2)
                sum += c / f * (h / kSteps) * kernel[u];
        }
        power[k] = sum;
    }
    return power;
}

} // namespace

TEST(OctaveBands, NominalLabelsAndLimitsOfEachFraction)
{
    struct Case {
        Fraction fraction;
        double rate;
        std::vector<std::string> labels; // empty: only the count is checked
        size_t count;                    // as the labels, or by the standard's list at other rates
    };
    const Case cases[] = {
        {Fraction::Octave, 48000, {"16", "31.5", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"}, 11},
        {Fraction::Third,
         48000,
         {"10",   "12.5",  "16",  "20",  "25",   "31.5", "40",  "50",    "63",  "80",    "100",  "125",
          "160",  "200",   "250", "315", "400",  "500",  "630", "800",   "1k",  "1.25k", "1.6k", "2k",
          "2.5k", "3.15k", "4k",  "5k",  "6.3k", "8k",   "10k", "12.5k", "16k", "20k"},
         34},
        // At 44100 Hz the 20 kHz band reaches beyond half the rate.
        {Fraction::Third, 44100, {}, 33},
        {Fraction::Third, 192000, {}, 40}, // to 80k, whose edge is 89.1 kHz
    };
    for (const Case& c : cases) {
        const OctaveBands bands(c.fraction, c.rate);
        ASSERT_EQ(bands.Bands().size(), c.count) << static_cast<int>(c.fraction) << " at " << c.rate;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(bands.Bands()[i].label, c.labels[i]) << i;
        EXPECT_GE(bands.Bands().front().midHz, 10.0 * (1 - 1e-12));
        EXPECT_LE(bands.Bands().back().highHz, c.rate / 2);
        // The next band up would cross half the rate.
        const int b = static_cast<int>(c.fraction);
        EXPECT_GT(bands.Bands().back().highHz * std::pow(kG, 1.0 / b), c.rate / 2);
        // The band below the first lies under 10 Hz.
        EXPECT_LT(bands.Bands().front().midHz / std::pow(kG, 1.0 / b), 10.0);
    }
}

TEST(OctaveBands, ExactMidBandFrequenciesAndEdges)
{
    for (Fraction fraction : {Fraction::Octave, Fraction::Third, Fraction::Sixth, Fraction::Twelfth}) {
        const int b = static_cast<int>(fraction);
        const OctaveBands bands(fraction, 96000);
        for (const OctaveBands::Band& band : bands.Bands()) {
            const double exponent = b % 2 ? band.index / static_cast<double>(b) : (2.0 * band.index + 1) / (2.0 * b);
            const double mid = 1000.0 * std::pow(kG, exponent);
            EXPECT_NEAR(band.midHz, mid, mid * 1e-12) << b << ": " << band.index;
            EXPECT_NEAR(band.lowHz, mid * std::pow(kG, -1.0 / (2 * b)), mid * 1e-12);
            EXPECT_NEAR(band.highHz, mid * std::pow(kG, 1.0 / (2 * b)), mid * 1e-12);
            // Nominal labels stay within the standard's rounding of the
            // exact frequency (the R10 series is within 3 %).
            EXPECT_NEAR(band.nominalHz / mid, 1.0, 0.03) << band.label;
        }
        for (size_t i = 1; i < bands.Bands().size(); ++i) {
            EXPECT_NEAR(bands.Bands()[i].lowHz, bands.Bands()[i - 1].highHz, 1e-9 * bands.Bands()[i].lowHz);
            EXPECT_EQ(bands.Bands()[i].index, bands.Bands()[i - 1].index + 1);
        }
        // 1 kHz is a mid-band frequency for odd b and an edge for even b.
        bool mid = false, edge = false;
        for (const OctaveBands::Band& band : bands.Bands()) {
            mid = mid || std::fabs(band.midHz - 1000.0) < 1e-9;
            edge = edge || std::fabs(band.highHz - 1000.0) < 1e-9;
        }
        EXPECT_EQ(mid, b % 2 == 1) << b;
        EXPECT_EQ(edge, b % 2 == 0) << b;
    }
}

TEST(OctaveBands, PinkNoiseReadsFlatInEveryResolvedThirdOctave)
{
    struct Case {
        double rate;
        int size;
        double firstResolvedHz; // nominal frequency of the first band the rule holds
    };
    const Case cases[] = {{48000, 65536, 20}, {48000, 16384, 80}, {96000, 65536, 40}};
    const double c = 1e-3; // density c / f: each 1/3 octave holds c ln G^(1/3)
    const double expectedDb = 10 * std::log10(c * std::log(std::pow(kG, 1.0 / 3)));
    const double enbw = DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::BlackmanHarris7);
    for (const Case& cs : cases) {
        OctaveBands bands(Fraction::Third, cs.rate);
        const std::vector<double> power = PinkSpectrum(cs.size, cs.rate, c);
        BandLevels levels;
        ASSERT_TRUE(bands.Analyse(power, cs.rate / cs.size, enbw, Weighting::Z, levels));
        const size_t first = bands.FirstResolvedBand(cs.rate / cs.size);
        ASSERT_LT(first, bands.Bands().size());
        EXPECT_EQ(bands.Bands()[first].nominalHz, cs.firstResolvedHz) << cs.size;
        for (size_t i = 0; i < bands.Bands().size(); ++i) {
            const OctaveBands::Band& band = bands.Bands()[i];
            if (band.nominalHz > 20000 || band.highHz - band.lowHz < cs.rate / cs.size)
                continue;
            // Resolved bands hold 0.05 dB, all from one bin wide 0.3 dB.
            EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i]), expectedDb, i >= first ? 0.05 : 0.3)
                << band.label << " at " << cs.size << " points, " << cs.rate << " Hz";
        }
    }
}

TEST(OctaveBands, ToneAtMidBandReadsItsLevelInItsBandAlone)
{
    struct Case {
        Fraction fraction;
        int size;
        double nominalHz; // the band the tone sits in the middle of
        Weighting weighting;
        double neighboursBelowDb; // how far under the tone both neighbours read
    };
    const Case cases[] = {
        {Fraction::Third, 65536, 20, Weighting::Z, 25}, // 6.3 bins: the first resolved
        {Fraction::Third, 65536, 1000, Weighting::Z, 100},
        {Fraction::Third, 16384, 12500, Weighting::A, 100},
        {Fraction::Third, 65536, 31.5, Weighting::C, 60}, // 10 bins
        {Fraction::Octave, 8192, 125, Weighting::Z, 100},
        {Fraction::Octave, 65536, 4000, Weighting::A, 100},
        {Fraction::Sixth, 65536, 237, Weighting::C, 100},
        {Fraction::Twelfth, 65536, 103, Weighting::Z, 25}, // 8.1 bins
        {Fraction::Twelfth, 32768, 1030, Weighting::A, 100},
    };
    const double rate = 48000, level = 0.3; // amplitude: -10.46 dBFS
    const double enbw = DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::BlackmanHarris7);
    for (const Case& c : cases) {
        OctaveBands bands(c.fraction, rate);
        size_t i = 0;
        while (i < bands.Bands().size() && bands.Bands()[i].nominalHz != c.nominalHz)
            ++i;
        ASSERT_LT(i + 1, bands.Bands().size()) << c.nominalHz;
        ASSERT_GT(i, 0u);
        const OctaveBands::Band& band = bands.Bands()[i];
        EXPECT_GE(i, bands.FirstResolvedBand(rate / c.size)) << band.label;
        DbSpectrum spectrum;
        DbSpectrum::Settings s;
        s.size = c.size;
        ASSERT_TRUE(spectrum.SetSettings(s));
        const std::vector<float> x = Sine(c.size, band.midHz, level, rate);
        ASSERT_TRUE(spectrum.Update(x.data(), rate));
        BandLevels levels;
        ASSERT_TRUE(bands.Analyse(spectrum.Power(), spectrum.BinHz(), enbw, c.weighting, levels));
        const double expected = 20 * std::log10(level) + BandWeighting::Db(c.weighting, band.midHz);
        const std::string what = band.label + " of 1/" + std::to_string(static_cast<int>(c.fraction));
        EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i]), expected, 0.05) << what;
        EXPECT_LT(OctaveBands::Dbfs(levels.power[i - 1]), expected - c.neighboursBelowDb) << what;
        EXPECT_LT(OctaveBands::Dbfs(levels.power[i + 1]), expected - c.neighboursBelowDb) << what;
        EXPECT_NEAR(OctaveBands::Dbfs(levels.overall), expected, 0.05) << what;
        // With the input calibrated, 2 Vrms at full scale reads 6.02 dB more.
        Calibration calibration;
        calibration.inputVrmsAtFullScale = 2.0;
        EXPECT_NEAR(OctaveBands::Dbv(levels.power[i], calibration), expected + 20 * std::log10(2.0), 0.05);
        EXPECT_TRUE(std::isnan(OctaveBands::Dbv(levels.power[i], Calibration{})));
    }
}

// A tone on the edge between two bands: each reads half of it (the bins of
// its main lobe fall either side), and together they read the whole tone.
TEST(OctaveBands, ToneOnAnEdgeIsSharedByBothBands)
{
    const double rate = 48000, level = 0.5;
    const int size = 65536;
    const double enbw = DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::BlackmanHarris7);
    for (Fraction fraction : {Fraction::Octave, Fraction::Third, Fraction::Twelfth}) {
        OctaveBands bands(fraction, rate);
        const size_t i = bands.Bands().size() / 2;
        const double edgeHz = bands.Bands()[i].highHz;
        DbSpectrum spectrum;
        DbSpectrum::Settings s;
        s.size = size;
        ASSERT_TRUE(spectrum.SetSettings(s));
        const std::vector<float> x = Sine(size, edgeHz, level, rate);
        ASSERT_TRUE(spectrum.Update(x.data(), rate));
        BandLevels levels;
        ASSERT_TRUE(bands.Analyse(spectrum.Power(), spectrum.BinHz(), enbw, Weighting::Z, levels));
        const double tone = 20 * std::log10(level);
        EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i]), tone - 3.01, 0.1) << edgeHz;
        EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i + 1]), tone - 3.01, 0.1) << edgeHz;
        EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i] + levels.power[i + 1]), tone, 0.01) << edgeHz;
    }
}

TEST(OctaveBands, RefusesASpectrumItCannotRead)
{
    OctaveBands bands(Fraction::Third, 48000);
    const double enbw = 2.63;
    std::vector<double> power(4097, 1e-6); // 8192 points at 48000 Hz
    BandLevels levels;
    ASSERT_TRUE(bands.Analyse(power, 48000.0 / 8192, enbw, Weighting::A, levels));
    const BandLevels before = levels;
    // A bin width that does not reach half this rate, a spectrum of another
    // rate, no bandwidth, a bin that is not a power.
    EXPECT_FALSE(bands.Analyse(power, 44100.0 / 8192, enbw, Weighting::A, levels));
    EXPECT_FALSE(bands.Analyse(power, 48000.0 / 8192, 0.0, Weighting::A, levels));
    std::vector<double> bad = power;
    bad[100] = NAN;
    EXPECT_FALSE(bands.Analyse(bad, 48000.0 / 8192, enbw, Weighting::A, levels));
    bad[100] = -1e-9;
    EXPECT_FALSE(bands.Analyse(bad, 48000.0 / 8192, enbw, Weighting::A, levels));
    EXPECT_FALSE(bands.Analyse({}, 48000.0 / 8192, enbw, Weighting::A, levels));
    EXPECT_EQ(levels.power, before.power);
    EXPECT_EQ(levels.overall, before.overall);
    EXPECT_TRUE(OctaveBands(Fraction::Third, 0).Bands().empty());
    EXPECT_TRUE(OctaveBands(Fraction::Third, NAN).Bands().empty());
}

// White noise from samples, averaged by the spectrum: each band holds the
// noise's power in proportion to its width, the overall all of it above the
// lowest edge. Holds the noise's path (its bins carry the window's noise
// bandwidth) as the tones hold theirs.
TEST(OctaveBands, AveragedWhiteNoiseSharesItsPowerByBandwidth)
{
    const double rate = 48000, rms = 0.05;
    const int size = 8192, updates = 200;
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = size;
    s.averaging = DbSpectrum::Averaging::Linear;
    s.count = updates;
    ASSERT_TRUE(spectrum.SetSettings(s));
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(rms));
    std::vector<float> x(static_cast<size_t>(size));
    for (int u = 0; u < updates; ++u) {
        for (float& v : x)
            v = noise(rng);
        ASSERT_TRUE(spectrum.Update(x.data(), rate));
    }
    // AES17: noise of mean square rms^2 is 2 rms^2, spread evenly to half the rate.
    const double density = 2 * rms * rms / (rate / 2);
    OctaveBands bands(Fraction::Third, rate);
    BandLevels levels;
    ASSERT_TRUE(bands.Analyse(spectrum.Power(), spectrum.BinHz(), DbSpectrum::NoiseBandwidthBins(s.window),
                              Weighting::Z, levels));
    int checked = 0;
    for (size_t i = 0; i < bands.Bands().size(); ++i) {
        const OctaveBands::Band& band = bands.Bands()[i];
        if (band.highHz - band.lowHz < 200 * spectrum.BinHz())
            continue; // fewer bins spread more than the tolerance
        EXPECT_NEAR(OctaveBands::Dbfs(levels.power[i]), OctaveBands::Dbfs(density * (band.highHz - band.lowHz)), 0.2)
            << band.label;
        ++checked;
    }
    EXPECT_GE(checked, 5);
    EXPECT_NEAR(OctaveBands::Dbfs(levels.overall),
                OctaveBands::Dbfs(density * (rate / 2 - bands.Bands().front().lowHz)), 0.05);
}
