// SPDX-License-Identifier: GPL-3.0-or-later
// The dB spectrum against analytic levels: a tone's level through the
// flat-top window between bins, white noise averaged to its level per bin,
// peak hold, and the strongest peak's frequency.
#include "analysis/DbSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// The amplitude sets the expected level directly: 1.0 is 0 dBFS and 0.5 is -6.02 dBFS. The default
// phase keeps the tone from starting at a zero crossing.
std::vector<float> Sine(int n, double dHz, double dAmplitude, double dPhase = 0.3)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(dAmplitude * std::sin(2 * M_PI * dHz * i / kRate + dPhase));
    return x;
}

DbSpectrum::Settings With(int nSize, DbSpectrum::Window w)
{
    DbSpectrum::Settings s;
    s.size = nSize;
    s.window = w;
    return s;
}

} // namespace

// The tolerance of 0.02 dB depends on the window. The highest bin of a Hann window would read
// about 1.4 dB low for a tone half way between two bins.
TEST(DbSpectrum, FlatTopReadsToneLevelBetweenBins)
{
    DbSpectrum spectrum;
    ASSERT_TRUE(spectrum.SetSettings(With(8192, DbSpectrum::Window::FlatTop)));
    const double dBin = kRate / 8192;
    // From on a bin to half way between two, at a level of -10 dBFS.
    for (double dOffset : {0.0, 0.125, 0.25, 0.37, 0.5, 0.71, 0.9}) {
        // A bin is 48000 / 8192 = 5.859 Hz wide, so offset 0.5 gives 300.5 bins, or 1760.7 Hz.
        // Above 0.5 bin 301 is the nearer one, which tests the approach from the other side.
        const double dHz = (300 + dOffset) * dBin;
        const std::vector<float> x = Sine(8192, dHz, std::pow(10.0, -10.0 / 20.0));
        ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        const DbSpectrum::Peak peak = spectrum.StrongestPeak();
        ASSERT_TRUE(peak.found);
        EXPECT_NEAR(peak.dbfs, -10.0, 0.02) << "offset " << dOffset << " bin";
    }
}

// Bin 500 holds exactly 500 cycles per block (5859.375 Hz), so the tone's mirror image does not
// leak into it and 1e-6 dB can be asked. Each window has a different gain, and a missing
// correction would show here.
TEST(DbSpectrum, FullScaleSineOnBinReadsZeroDbfsInEveryWindow)
{
    for (DbSpectrum::Window w :
         {DbSpectrum::Window::Hann, DbSpectrum::Window::BlackmanHarris7, DbSpectrum::Window::FlatTop}) {
        DbSpectrum spectrum;
        ASSERT_TRUE(spectrum.SetSettings(With(4096, w)));
        const std::vector<float> x = Sine(4096, 500 * kRate / 4096, 1.0);
        ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        EXPECT_NEAR(spectrum.Levels()[500], 0.0, 1e-6);
        EXPECT_EQ(spectrum.StrongestPeak().bin, 500);
    }
}

TEST(DbSpectrum, AveragedWhiteNoiseReadsItsLevelInEveryBin)
{
    // Gaussian noise of RMS 0.1: 4 p enbw / n per bin on average.
    struct Case {
        DbSpectrum::Averaging averaging;
        double factor;
        int count;
        int updates;
        double binToleranceDb; // about 5 spreads of the averaged bin
    };
    // Averaging N blocks leaves a spread of about 4.34 / sqrt(N) dB per bin: 0.14 dB for 1000
    // blocks. A weight of 0.005 for the newest block counts like about 400 blocks, or 0.22 dB, and
    // 3000 updates are enough for the start to fade.
    const Case cases[] = {
        {DbSpectrum::Averaging::Linear, 0, 1000, 1000, 0.75},
        {DbSpectrum::Averaging::Exponential, 0.005, 0, 3000, 1.2},
    };
    constexpr int n = 1024;
    for (const Case& c : cases) {
        DbSpectrum spectrum;
        DbSpectrum::Settings s = With(n, DbSpectrum::Window::Hann);
        s.averaging = c.averaging;
        // Zero in a case means that the default stays. It must not be copied, since SetSettings
        // refuses a factor of 0.
        if (c.factor > 0)
            s.factor = c.factor;
        if (c.count > 0)
            s.count = c.count;
        ASSERT_TRUE(spectrum.SetSettings(s));
        // The fixed seed gives both cases the same noise on every run, so a tight limit cannot
        // fail by chance now and then.
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        std::vector<float> x(n);
        for (int u = 0; u < c.updates; ++u) {
            for (float& v : x)
                v = noise(rng);
            ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        }
        // The power is 0.1 squared, 0.01, and the Hann window's noise bandwidth is 1.5 bins: 4 *
        // 0.01 * 1.5 / 1024 gives -42.3 dB. The 4 comes from scaling the levels so that a
        // full-scale sine reads 0 dB.
        const double dExpected =
            10.0 * std::log10(4.0 * 0.01 * DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::Hann) / n);
        double dMean = 0;
        double dWorst = 0;
        // Bin 0 and bin n / 2 have no mirror image, so the factor 4 does not hold for them. That
        // leaves n / 2 - 1 = 511 bins, the divisor of the mean below.
        for (int k = 1; k < n / 2; ++k) {
            const double d = spectrum.Levels()[static_cast<size_t>(k)] - dExpected;
            dMean += d;
            dWorst = std::max(dWorst, std::fabs(d));
        }
        dMean /= n / 2 - 1;
        // This also shows that powers are averaged and not decibels, which would put the mean
        // about 2.5 dB too low.
        EXPECT_NEAR(dMean, 0.0, 0.1) << static_cast<int>(c.averaging);
        EXPECT_LT(dWorst, c.binToleranceDb) << static_cast<int>(c.averaging);
    }
}

TEST(DbSpectrum, PeakHoldKeepsAVanishedTone)
{
    DbSpectrum spectrum;
    DbSpectrum::Settings s = With(4096, DbSpectrum::Window::FlatTop);
    s.peakHold = true;
    ASSERT_TRUE(spectrum.SetSettings(s));
    const std::vector<float> tone = Sine(4096, 700 * kRate / 4096, 0.5);
    const std::vector<float> quiet = Sine(4096, 100 * kRate / 4096, 0.001);
    ASSERT_TRUE(spectrum.Update(tone.data(), kRate));
    for (int u = 0; u < 5; ++u)
        ASSERT_TRUE(spectrum.Update(quiet.data(), kRate));
    EXPECT_NEAR(spectrum.Held()[700], 20 * std::log10(0.5), 0.01);
    EXPECT_LT(spectrum.Levels()[700], -100.0); // the trace itself has let go
    EXPECT_EQ(spectrum.StrongestPeak().bin, 100);
    spectrum.Reset();
    EXPECT_TRUE(spectrum.Held().empty());
}

// A bin is 2.93 Hz wide here, so an error below 0.01 Hz needs interpolation between bins.
TEST(DbSpectrum, StrongestPeakFrequencyBetweenBins)
{
    DbSpectrum spectrum;
    ASSERT_TRUE(spectrum.SetSettings(With(16384, DbSpectrum::Window::BlackmanHarris7)));
    for (double dHz : {50.0, 997.3, 1000.0, 6543.21, 19999.9}) {
        std::vector<float> x = Sine(16384, dHz, 0.25);
        // Some noise and a weaker second tone, as a real input has.
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 1e-4f);
        const std::vector<float> second = Sine(16384, dHz * 0.37 + 100, 0.01);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += second[i] + noise(rng);
        ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        const DbSpectrum::Peak peak = spectrum.StrongestPeak();
        ASSERT_TRUE(peak.found);
        EXPECT_NEAR(peak.frequencyHz, dHz, 0.01) << dHz;
        EXPECT_NEAR(peak.dbfs, 20 * std::log10(0.25), 1.0) << dHz;
    }
}

TEST(DbSpectrum, RefusesWhatItCannotTake)
{
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    // 512 and 131072 are powers of two but out of range; 3000 is within it but no power of two.
    for (int nSize : {512, 3000, 131072}) {
        s.size = nSize;
        EXPECT_FALSE(spectrum.SetSettings(s)) << nSize;
    }
    // Starts afresh, because the refused size left in s would make the next check pass whatever
    // the factor.
    s = DbSpectrum::Settings{};
    s.factor = 0;
    EXPECT_FALSE(spectrum.SetSettings(s));
    // Update gets a bare pointer, so the buffer must hold as many samples as the settings in force
    // say.
    std::vector<float> x(static_cast<size_t>(spectrum.GetSettings().size), 0.0f);
    EXPECT_FALSE(spectrum.Update(nullptr, kRate));
    EXPECT_FALSE(spectrum.Update(x.data(), 0));
    // One NaN would spread to every bin of the transform, so the whole block is refused and not
    // counted.
    x[5] = NAN;
    EXPECT_FALSE(spectrum.Update(x.data(), kRate));
    EXPECT_EQ(spectrum.Updates(), 0);
    x[5] = 0;
    ASSERT_TRUE(spectrum.Update(x.data(), kRate));
    EXPECT_FALSE(spectrum.StrongestPeak().found); // silence has no peak
}

// The levels are made from the powers when asked for: whether or not the
// previous update was read, they follow the newest one, bin for bin.
TEST(DbSpectrum, LevelsFollowEachUpdateReadOrNot)
{
    DbSpectrum spectrum;
    DbSpectrum::Settings s = With(4096, DbSpectrum::Window::FlatTop);
    s.peakHold = true;
    ASSERT_TRUE(spectrum.SetSettings(s));
    const double dBin = kRate / 4096;
    struct Step {
        int bin;      // where the tone falls
        double level; // its amplitude
        bool read;    // whether the levels are read after this update
    };
    const Step steps[] = {{300, 0.5, true}, {700, 0.25, true}, {100, 0.1, false}, {900, 0.05, true}};
    for (const Step& step : steps) {
        const std::vector<float> x = Sine(4096, step.bin * dBin, step.level);
        ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        if (!step.read)
            continue;
        const std::vector<double>& levels = spectrum.Levels();
        ASSERT_EQ(levels.size(), spectrum.Power().size());
        EXPECT_NEAR(levels[static_cast<size_t>(step.bin)], 20 * std::log10(step.level), 0.02) << step.bin;
        for (size_t k = 0; k < levels.size(); ++k)
            ASSERT_EQ(levels[k], DbSpectrum::ToDb(spectrum.Power()[k])) << "bin " << k;
    }
    // The held levels keep every tone's own level, the one never read too.
    ASSERT_EQ(spectrum.Held().size(), spectrum.HeldPower().size());
    for (const Step& step : steps)
        EXPECT_NEAR(spectrum.Held()[static_cast<size_t>(step.bin)], 20 * std::log10(step.level), 0.02) << step.bin;
    spectrum.Reset();
    EXPECT_TRUE(spectrum.Levels().empty());
    EXPECT_TRUE(spectrum.Held().empty());
}

// The peak's frequency takes its phases from a table of the present size:
// it stays right as the size and the window change back and forth.
TEST(DbSpectrum, PeakFrequencyAfterEachChangeOfSizeAndWindow)
{
    struct Case {
        int size;
        DbSpectrum::Window window;
        double hz;
    };
    const Case cases[] = {
        {8192, DbSpectrum::Window::BlackmanHarris7, 997.3},
        {1024, DbSpectrum::Window::BlackmanHarris7, 4321.0},
        {1024, DbSpectrum::Window::Hann, 1234.5},
        {65536, DbSpectrum::Window::FlatTop, 19999.9},
        {8192, DbSpectrum::Window::BlackmanHarris7, 6543.21},
        {4096, DbSpectrum::Window::Hann, 50.0 + 1000.0 / 3},
    };
    DbSpectrum spectrum;
    for (const Case& c : cases) {
        ASSERT_TRUE(spectrum.SetSettings(With(c.size, c.window)));
        const std::vector<float> x = Sine(c.size, c.hz, 0.25);
        ASSERT_TRUE(spectrum.Update(x.data(), kRate));
        const DbSpectrum::Peak peak = spectrum.StrongestPeak();
        ASSERT_TRUE(peak.found) << c.size;
        EXPECT_NEAR(peak.frequencyHz, c.hz, 0.05 * kRate / c.size) << c.size << " points, " << c.hz << " Hz";
    }
}

// The floor against the noise it is made from: the error of rounding a
// busy signal to so many bits, through the longest Hann transform, averages
// 40 dB over the floor a bin, and hardly a bin of it falls below.
TEST(DbSpectrum, FloorLiesFortyDbUnderTheRoundingNoiseOfItsBits)
{
    struct Case {
        int bits;
        double noiseDbfs; // 10 log10(4 (2^(1 - bits))^2 / 12 * 1.5 / 65536)
    };
    const Case cases[] = {{16, -141.49}, {12, -117.41}, {20, -165.57}};
    DbSpectrum spectrum;
    constexpr int kN = DbSpectrum::kMaxSize;
    ASSERT_TRUE(spectrum.SetSettings(With(kN, DbSpectrum::Window::Hann)));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> signal(-0.5, 0.5);
    for (const Case& c : cases) {
        const double dFloor = DbSpectrum::FloorDbfs(c.bits);
        EXPECT_NEAR(dFloor, c.noiseDbfs - 40.0, 0.01) << c.bits;
        // The rounding's error alone: the signal itself would leak over it.
        const double dSteps = std::ldexp(1.0, c.bits - 1);
        std::vector<float> error(static_cast<size_t>(kN));
        for (float& e : error) {
            const double v = signal(random);
            e = static_cast<float>(std::round(v * dSteps) / dSteps - v);
        }
        ASSERT_TRUE(spectrum.Update(error.data(), kRate));
        double dSum = 0;
        int nBins = 0, nBelow = 0;
        for (int k = 1; k < kN / 2; ++k) {
            const double p = spectrum.Power()[static_cast<size_t>(k)];
            dSum += p;
            ++nBins;
            nBelow += DbSpectrum::ToDb(p) < dFloor;
        }
        EXPECT_NEAR(DbSpectrum::ToDb(dSum / nBins), dFloor + 40.0, 0.1) << c.bits << " bits";
        EXPECT_LE(nBelow, nBins / 1000) << c.bits << " bits";
    }
    EXPECT_TRUE(std::isnan(DbSpectrum::FloorDbfs(0)));
    EXPECT_TRUE(std::isnan(DbSpectrum::FloorDbfs(33)));
}
