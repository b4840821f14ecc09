// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SineFit.h"
#include "analysis/ToneAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Checks a sine fit against synthetic tones whose distortion is known in advance. Tone builds the
// samples and reports the RMS of everything but the fundamental and DC. The tests fit a sine from
// a slightly wrong or separately measured starting frequency, subtract it, and compare the RMS of
// the remainder with that figure or with the analyser's THD+N. The last test also covers samples
// outside the fitted stretch and input that must be refused.
constexpr double kTwoPi = 6.283185307179586;

// A tone of the given harmonics (amplitudes relative to full scale, H1 the
// fundamental) and DC, with white Gaussian noise of RMS sigma; rounded to
// float. The distortion and noise it carries, as RMS, into rDistortion.
std::vector<float> Tone(int n, double rate, double hz, const std::vector<double>& harmonics, double dc, double sigma,
                        double& rDistortion)
{
    // The fixed seed gives every run the same noise, so the tight tolerances below cannot pass or
    // fail by chance.
    std::mt19937 random(77);
    std::normal_distribution<double> gauss(0.0, sigma > 0 ? sigma : 1.0);
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = dc + (sigma > 0 ? gauss(random) : 0.0);
        for (size_t h = 0; h < harmonics.size(); ++h) {
            // Whole cycles are dropped before the sine, so its argument stays small and precise
            // even after tens of thousands of cycles.
            const double cycles = (h + 1) * hz * i / rate;
            v += harmonics[h] * std::sin(kTwoPi * (cycles - std::floor(cycles)) + 0.7 * h + 0.2);
        }
        x[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    // Uncorrelated powers add: sigma squared for the noise, half the squared amplitude for a sine.
    // Harmonics 1e-3 and 5e-4 with sigma 1e-5 give 6.251e-7, an RMS of about 7.9e-4.
    double dPower = sigma * sigma;
    for (size_t h = 1; h < harmonics.size(); ++h)
        dPower += harmonics[h] * harmonics[h] / 2.0;
    rDistortion = std::sqrt(dPower);
    return x;
}

double Rms(const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

TEST(SineFit, TheResidualIsTheDistortionAndNoiseAloneOverLongStretches)
{
    struct Case {
        double rate, hz;
        int n;
        double startOffHz; // the fit starts this far from the true frequency
        std::vector<double> harmonics;
        double dc, sigma;
        double hzWithin; // a short stretch's harmonics pull the frequency a little
    };
    // The starting offset matters more the longer the stretch: 0.02 Hz over 262144 samples at 48
    // kHz drifts by about 0.11 cycle, which would leave much of the fundamental in the residual if
    // the fit did not correct it.
    const Case cases[] = {
        {48000, 997.3, 65536, 0.01, {0.5, 1e-3, 5e-4}, 0.001, 1e-5, 1e-4},
        {48000, 997.3, 262144, 0.02, {0.5, 1e-3, 5e-4}, 0.0, 1e-5, 1e-4},
        {48000, 20.7, 262144, -0.01, {0.9, 3e-3, 0, 1e-3}, -0.002, 3e-5, 1e-4},
        {44100, 15000.3, 65536, 0.05, {0.3, 1e-4}, 0.0, 2e-6, 1e-4},
        {96000, 6123.45, 131072, -0.04, {0.7, 2e-4, 2e-4, 1e-4}, 0.0005, 1e-6, 1e-4},
        {48000, 1000.0, 4096, 0.5, {0.5, 1e-2}, 0.0, 1e-4, 1e-3},
        {192000, 19999.9, 262144, 0.05, {0.25}, 0.0, 1e-6, 1e-4},
    };
    for (const Case& c : cases) {
        double distortion = 0;
        const std::vector<float> x = Tone(c.n, c.rate, c.hz, c.harmonics, c.dc, c.sigma, distortion);
        const SineFit::Result fit = SineFit::Fit(x.data(), x.size(), c.rate, c.hz + c.startOffHz);
        ASSERT_TRUE(fit.ok) << c.hz << " Hz over " << c.n;
        EXPECT_NEAR(fit.frequencyHz, c.hz, c.hzWithin) << c.hz << " Hz over " << c.n;
        EXPECT_NEAR(fit.amplitude, c.harmonics[0], c.harmonics[0] * 1e-4) << c.hz << " Hz over " << c.n;
        EXPECT_NEAR(fit.dc, c.dc, 1e-5) << c.hz << " Hz over " << c.n;
        std::vector<float> residual(x.size());
        SineFit::Residual(fit, x.data(), x.size(), 0.0, residual.data());
        // The bound works both ways: a high residual means fundamental was left in, a low one that
        // the fit absorbed some distortion.
        EXPECT_NEAR(20.0 * std::log10(Rms(residual) / distortion), 0.0, 0.1) << c.hz << " Hz over " << c.n;
    }
}

TEST(SineFit, TheResidualMatchesTheAnalysersThdPlusNoise)
{
    struct Case {
        double rate, hz;
        std::vector<double> harmonics;
        double sigma;
    };
    const Case cases[] = {
        {48000, 997.3, {0.5, 1e-3, 5e-4, 2e-4}, 1e-5},
        {48000, 3001.7, {0.9, 1e-5}, 1e-6},
        {96000, 60.2, {0.5, 5e-3, 1e-3}, 1e-4},
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const int n = ToneAnalyzer::WindowFor(c.rate);
        double distortion = 0;
        const std::vector<float> x = Tone(n, c.rate, c.hz, c.harmonics, 0.0, c.sigma, distortion);
        const ToneReport r = analyzer.Analyze(x.data(), n, c.rate);
        ASSERT_TRUE(r.tone);
        // From the analyser's own frequency, as the oscilloscope starts it.
        const SineFit::Result fit = SineFit::Fit(x.data(), x.size(), c.rate, r.frequencyHz);
        ASSERT_TRUE(fit.ok);
        std::vector<float> residual(x.size());
        SineFit::Residual(fit, x.data(), x.size(), 0.0, residual.data());
        // A sine's RMS is its amplitude over the root of two, so this is relative to the
        // fundamental; the first case comes to about -52.9 dB.
        const double residualDb = 20.0 * std::log10(Rms(residual) / (fit.amplitude / std::sqrt(2.0)));
        EXPECT_NEAR(residualDb, r.thdnDb, 0.1) << c.hz << " Hz";
    }
}

TEST(SineFit, TheFitHoldsOutsideItsStretchAndRefusesWhatItCannotFit)
{
    // Fitted on the middle of a stretch, the fit's phase carries on to
    // samples before and after it: the residual of the whole is the noise.
    const double rate = 48000, hz = 1234.56;
    double distortion = 0;
    const std::vector<float> x = Tone(65536, rate, hz, {0.5}, 0.0, 1e-5, distortion);
    const SineFit::Result fit = SineFit::Fit(x.data() + 16384, 32768, rate, hz + 0.03);
    ASSERT_TRUE(fit.ok);
    std::vector<float> residual(x.size());
    // Positions count from the first fitted sample, so x[0] lies at -16384.
    SineFit::Residual(fit, x.data(), x.size(), -16384.0, residual.data());
    EXPECT_NEAR(20.0 * std::log10(Rms(residual) / distortion), 0.0, 0.1);

    std::vector<float> bad = x;
    // One NaN among 65536 samples must be enough to refuse the fit.
    bad[100] = std::nanf("");
    EXPECT_FALSE(SineFit::Fit(bad.data(), bad.size(), rate, hz).ok);
    EXPECT_FALSE(SineFit::Fit(x.data(), 8, rate, hz).ok);
    EXPECT_FALSE(SineFit::Fit(x.data(), x.size(), rate, 0.0).ok);
    // At half the rate a sine's samples can all be zero, so amplitude and phase cannot be told
    // apart.
    EXPECT_FALSE(SineFit::Fit(x.data(), x.size(), rate, rate / 2).ok);
    EXPECT_FALSE(SineFit::Fit(nullptr, 100, rate, hz).ok);
}

} // namespace
