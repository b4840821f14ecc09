// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Intermodulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A device under test of the tests' own: y = x + a x^2 + b x^3.
struct Polynomial {
    double a = 0, b = 0;
    double operator()(double x) const { return x + a * x * x + b * x * x * x; }
};

// The two tones, sines from phase 0, as the two-tone signal plays them.
struct TwoTones {
    double f1, f2, a1, a2;
};

// The signal as a sum of e^(i 2 pi (m f1 + n f2) t) keyed by (m, n).
using Terms = std::map<std::pair<int, int>, std::complex<double>>;

Terms Multiply(const Terms& x, const Terms& y)
{
    Terms product;
    for (const auto& [kx, cx] : x)
        for (const auto& [ky, cy] : y)
            product[{kx.first + ky.first, kx.second + ky.second}] += cx * cy;
    return product;
}

// The polynomial of the two-tone sum, expanded: A sin(w t) is
// A / 2i (e^(iwt) - e^(-iwt)).
Terms Expand(const TwoTones& t, const Polynomial& dut)
{
    const std::complex<double> twoI(0, 2);
    Terms x;
    x[{1, 0}] = t.a1 / twoI;
    x[{-1, 0}] = -x[{1, 0}];
    x[{0, 1}] = t.a2 / twoI;
    x[{0, -1}] = -x[{0, 1}];
    const Terms x2 = Multiply(x, x), x3 = Multiply(x2, x);
    Terms y = x;
    for (const auto& [k, c] : x2)
        y[k] += dut.a * c;
    for (const auto& [k, c] : x3)
        y[k] += dut.b * c;
    return y;
}

// The peak amplitude the expanded signal has at frequency hz once sampled at
// rate: every term that folds onto it, added with its phase.
double AnalyticAmplitude(const Terms& y, const TwoTones& t, double rate, double hz)
{
    auto fold = [rate](double f) {
        const double r = std::fmod(f, rate);
        return r < 0 ? r + rate : r;
    };
    const double target = fold(hz);
    std::complex<double> sum = 0;
    for (const auto& [k, c] : y)
        if (std::fabs(fold(k.first * t.f1 + k.second * t.f2) - target) < 1e-6)
            sum += c;
    return 2.0 * std::abs(sum);
}

std::vector<float> Samples(const TwoTones& t, const Polynomial& dut, double rate, int n)
{
    std::vector<float> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double c1 = t.f1 * i / rate, c2 = t.f2 * i / rate;
        const double x =
            t.a1 * std::sin(kTwoPi * (c1 - std::floor(c1))) + t.a2 * std::sin(kTwoPi * (c2 - std::floor(c2)));
        samples[static_cast<size_t>(i)] = static_cast<float>(dut(x));
    }
    return samples;
}

double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

struct Case {
    ImdStandard standard;
    double f1, f2, ratio, rate, levelDbfs;
    Polynomial dut;
};

TwoTones TonesOf(const Case& c)
{
    const double peak = std::pow(10.0, c.levelDbfs / 20.0);
    const double a2 = peak / (1 + c.ratio);
    return {c.f1, c.f2, peak - a2, a2};
}

// Products down to -100 dB: SMPTE's first sidebands are a A1 relative to
// A2, the second ones 3/4 b A1^2; CCIF's d2 is a A1 A2 / (A1 + A2), each d3
// product 3/4 b A^3 / 2A (A = A1 = A2).
const Case kCases[] = {
    {ImdStandard::Smpte, 60, 7000, 4, 48000, -6, {0.01, 0.001}},
    {ImdStandard::Smpte, 60, 7000, 4, 48000, -6, {2.5e-5, 0}},
    {ImdStandard::Smpte, 60, 7000, 4, 48000, -6, {0, 8.3e-5}},
    {ImdStandard::Smpte, 60, 7000, 4, 48000, -20, {0.3, 0.5}},
    {ImdStandard::Smpte, 250, 8000, 4, 44100, -3, {0.003, 0.02}},
    {ImdStandard::Smpte, 70.3, 6123.4, 1, 96000, -10, {0.002, 0.0007}},
    {ImdStandard::Smpte, 43.7, 12345.6, 10, 48000, -1, {1e-4, 3e-3}},
    {ImdStandard::Ccif, 19000, 20000, 1, 48000, -6, {1e-3, 1e-3}},
    {ImdStandard::Ccif, 19000, 20000, 1, 48000, -6, {8e-5, 0}},
    {ImdStandard::Ccif, 19000, 20000, 1, 48000, -6, {0, 4.3e-4}},
    {ImdStandard::Ccif, 19000, 20000, 1, 44100, -1, {0.02, 0.05}},
    {ImdStandard::Ccif, 13011.3, 14234.5, 2, 44100, -12, {0.004, 0.0002}},
    {ImdStandard::Ccif, 30000, 31000, 0.5, 96000, -6, {0.001, 0.01}},
};

TEST(Intermodulation, ProductsAndFiguresMatchThePolynomialsExpansion)
{
    Intermodulation imd;
    for (const Case& c : kCases) {
        const TwoTones tones = TonesOf(c);
        const int n = ToneAnalyzer::WindowFor(c.rate);
        const std::vector<float> samples = Samples(tones, c.dut, c.rate, n);
        const ImdSettings settings{c.standard, c.f1, c.f2, c.ratio};
        const ImdReport r = imd.Analyze(samples.data(), n, c.rate, settings);
        SCOPED_TRACE(testing::Message() << ImdStandardName(c.standard) << " " << c.f1 << "/" << c.f2 << " Hz "
                                        << c.ratio << ":1 at " << c.rate << " Hz, a " << c.dut.a << " b " << c.dut.b);
        ASSERT_EQ(r.status, ImdStatus::Ok);
        const Terms y = Expand(tones, c.dut);
        const double a1 = AnalyticAmplitude(y, tones, c.rate, c.f1);
        const double a2 = AnalyticAmplitude(y, tones, c.rate, c.f2);
        EXPECT_NEAR(r.f1Dbfs, Db(a1), 0.05);
        EXPECT_NEAR(r.f2Dbfs, Db(a2), 0.05);
        const double reference = c.standard == ImdStandard::Smpte ? a2 : a1 + a2;
        ASSERT_EQ(r.products.size(), c.standard == ImdStandard::Smpte ? 6u : 3u);
        double sum = 0;
        std::vector<double> powers;
        for (const ImdProduct& p : r.products) {
            const double expected = AnalyticAmplitude(y, tones, c.rate, p.frequencyHz);
            powers.push_back(expected * expected);
            sum += expected * expected;
            SCOPED_TRACE(p.label);
            if (expected > 1e-10 * reference)
                EXPECT_NEAR(p.db, Db(expected / reference), 0.3);
            else
                EXPECT_LT(p.db, -130); // none at all (f2 -+ 3 f1 of a cubic): what the window leaks
        }
        const double expectedImd = std::sqrt(sum) / reference;
        EXPECT_NEAR(r.imdDb, Db(expectedImd), 0.3);
        EXPECT_NEAR(Db(r.imdPercent / 100), Db(expectedImd), 0.3);
        // The orders: sideband pairs for SMPTE, d2 and the two of d3 for CCIF.
        const std::vector<std::vector<size_t>> orders = c.standard == ImdStandard::Smpte
                                                            ? std::vector<std::vector<size_t>>{{0, 1}, {2, 3}, {4, 5}}
                                                            : std::vector<std::vector<size_t>>{{0}, {1, 2}};
        ASSERT_EQ(r.orderDb.size(), orders.size());
        for (size_t o = 0; o < orders.size(); ++o) {
            double order = 0;
            for (size_t i : orders[o])
                order += powers[i];
            const double expected = Db(std::sqrt(order) / reference);
            if (expected > -200) {
                EXPECT_NEAR(r.orderDb[o], expected, 0.3) << "order " << o;
                EXPECT_NEAR(Db(r.orderPercent[o] / 100), expected, 0.3) << "order " << o;
            }
        }
    }
}

TEST(Intermodulation, CleanTonesReadNoProducts)
{
    Intermodulation imd;
    for (ImdStandard standard : {ImdStandard::Smpte, ImdStandard::Ccif}) {
        const ImdSettings s = ImdSettings::For(standard);
        const double peak = std::pow(10.0, -1.0 / 20.0);
        const TwoTones tones{s.f1Hz, s.f2Hz, peak * s.ratio / (1 + s.ratio), peak / (1 + s.ratio)};
        const std::vector<float> samples = Samples(tones, {}, 48000, 65536);
        const ImdReport r = imd.Analyze(samples.data(), 65536, 48000, s);
        ASSERT_EQ(r.status, ImdStatus::Ok) << ImdStandardName(standard);
        EXPECT_LT(r.imdDb, -140) << ImdStandardName(standard);
        EXPECT_LT(r.floorDb, -140) << ImdStandardName(standard);
    }
}

TEST(Intermodulation, WhatCannotBeMeasuredSaysWhyAndGivesNoNumber)
{
    struct Bad {
        ImdSettings settings;
        double rate;
        int window;
        ImdStatus status;
        const char* which; // what Check names
    };
    const Bad cases[] = {
        {{ImdStandard::Smpte, 60, 24000, 4},
         48000,
         65536,
         ImdStatus::ToneOutOfBand,
         "f2 at 24000 Hz"}, // at half the rate
        {{ImdStandard::Smpte, 60, 30000, 4}, 48000, 65536, ImdStatus::ToneOutOfBand, "f2 at 30000 Hz"}, // above it
        {{ImdStandard::Smpte, 10, 7000, 4}, 48000, 65536, ImdStatus::ToneOutOfBand, "f1 at 10 Hz"}, // within DC's lobe
        {{ImdStandard::Smpte, 60, 7000, 0}, 48000, 65536, ImdStatus::ToneOutOfBand, ""},            // no ratio
        {{ImdStandard::Smpte, 60, 23900, 4},
         48000,
         65536,
         ImdStatus::ProductOutOfBand,
         "f2+2f1 at 24020 Hz"}, // f2 + 2 f1 beyond
        {{ImdStandard::Smpte, 2500, 7000, 4},
         48000,
         65536,
         ImdStatus::ProductOutOfBand,
         "f2-3f1 at -500 Hz"}, // f2 - 3 f1 below 0
        {{ImdStandard::Ccif, 19000, 23000, 1},
         48000,
         65536,
         ImdStatus::ProductOutOfBand,
         "2f2-f1 at 27000 Hz"}, // 2 f2 - f1 beyond
        {{ImdStandard::Ccif, 19000, 20000, 1}, 32000, 65536, ImdStatus::ToneOutOfBand, "f1 at 19000 Hz"},
        {{ImdStandard::Smpte, 1750, 7000, 4},
         48000,
         65536,
         ImdStatus::TooClose,
         "f1 at 1750 Hz and f2-3f1 at 1750 Hz"}, // f2 - 3 f1 on f1
        {{ImdStandard::Smpte, 60, 7000, 4}, 48000, 1000, ImdStatus::BadWindow, ""},
    };
    Intermodulation imd;
    for (const Bad& b : cases) {
        SCOPED_TRACE(testing::Message() << b.settings.f1Hz << "/" << b.settings.f2Hz << " Hz at " << b.rate);
        std::string which;
        EXPECT_EQ(Intermodulation::Check(b.settings, b.rate, b.window, &which), b.status);
        EXPECT_EQ(which, b.which);
        const TwoTones tones{b.settings.f1Hz, b.settings.f2Hz, 0.4, 0.1};
        const std::vector<float> samples = Samples(tones, {0.01, 0.01}, b.rate, 65536);
        const ImdReport r = imd.Analyze(samples.data(), b.window, b.rate, b.settings);
        EXPECT_EQ(r.status, b.status);
        EXPECT_EQ(r.imdPercent, 0);
        EXPECT_TRUE(r.products.empty());
        EXPECT_STRNE(Intermodulation::StatusText(b.status), Intermodulation::StatusText(ImdStatus::Ok));
    }
}

TEST(Intermodulation, MissingToneSilenceAndOverload)
{
    const ImdSettings s = ImdSettings::For(ImdStandard::Smpte);
    Intermodulation imd;
    const std::vector<float> silence(65536, 0.0f);
    EXPECT_EQ(imd.Analyze(silence.data(), 65536, 48000, s).status, ImdStatus::NoSignal);
    // f2 alone, then f1 alone: one tone is no intermodulation measurement.
    for (const TwoTones& t : {TwoTones{60, 7000, 0, 0.1}, TwoTones{60, 7000, 0.4, 0}}) {
        const std::vector<float> samples = Samples(t, {0.01, 0.01}, 48000, 65536);
        const ImdReport r = imd.Analyze(samples.data(), 65536, 48000, s);
        EXPECT_EQ(r.status, ImdStatus::NoSignal) << t.a1 << " " << t.a2;
        EXPECT_EQ(r.imdPercent, 0);
    }
    std::vector<float> broken = Samples({60, 7000, 0.4, 0.1}, {}, 48000, 65536);
    broken[100] = std::nanf("");
    EXPECT_EQ(imd.Analyze(broken.data(), 65536, 48000, s).status, ImdStatus::BadWindow);
    // Driven into full scale: the figures come, flagged.
    std::vector<float> clipped = Samples({60, 7000, 0.8, 0.2}, {}, 48000, 65536);
    for (float& v : clipped)
        v = std::clamp(v, -0.9f, 0.9f) / 0.9f;
    const ImdReport r = imd.Analyze(clipped.data(), 65536, 48000, s);
    EXPECT_EQ(r.status, ImdStatus::Overload);
    EXPECT_GT(r.imdDb, -60);
}

TEST(Intermodulation, WindowsCombineAsMeanPowersAndTheWorstStatusWins)
{
    const ImdSettings s = ImdSettings::For(ImdStandard::Smpte);
    Intermodulation imd;
    const TwoTones tones{60, 7000, 0.4, 0.1};
    // Two windows of a circuit that changed between them: a x^2 with a and
    // with three times a.
    std::vector<ImdReport> reports;
    for (double a : {0.01, 0.03}) {
        const std::vector<float> samples = Samples(tones, {a, 0}, 48000, 65536);
        reports.push_back(imd.Analyze(samples.data(), 65536, 48000, s));
        ASSERT_EQ(reports.back().status, ImdStatus::Ok);
    }
    const ImdReport c = Intermodulation::Combine(reports);
    ASSERT_EQ(c.status, ImdStatus::Ok);
    // f2 -+ f1 at a A1 relative to A2 = 0.1 of the tones' own: the mean of
    // the powers, 0.4^2 (0.01^2 + 0.03^2) / 2.
    const double expected = std::sqrt(0.4 * 0.4 * (0.01 * 0.01 + 0.03 * 0.03) / 2);
    EXPECT_NEAR(c.products[0].db, Db(expected), 0.01);
    EXPECT_NEAR(c.imdDb, Db(std::sqrt(2.0) * expected), 0.01);
    EXPECT_NEAR(c.orderDb[0], Db(std::sqrt(2.0) * expected), 0.01);
    EXPECT_NEAR(c.f2Dbfs, Db(0.1), 0.01);
    // One window overloaded flags the figures; one without the tones takes
    // them away.
    reports[1].status = ImdStatus::Overload;
    EXPECT_EQ(Intermodulation::Combine(reports).status, ImdStatus::Overload);
    EXPECT_NEAR(Intermodulation::Combine(reports).imdDb, c.imdDb, 1e-9);
    const std::vector<float> silence(65536, 0.0f);
    reports.push_back(imd.Analyze(silence.data(), 65536, 48000, s));
    const ImdReport none = Intermodulation::Combine(reports);
    EXPECT_EQ(none.status, ImdStatus::NoSignal);
    EXPECT_EQ(none.imdPercent, 0);
    EXPECT_TRUE(none.products.empty());
    EXPECT_EQ(Intermodulation::Combine({}).status, ImdStatus::BadWindow);
}

TEST(Intermodulation, StandardNamesGoBothWays)
{
    for (ImdStandard standard : {ImdStandard::Smpte, ImdStandard::Ccif}) {
        ImdStandard back = standard == ImdStandard::Smpte ? ImdStandard::Ccif : ImdStandard::Smpte;
        EXPECT_TRUE(ImdStandardFromName(ImdStandardName(standard), back));
        EXPECT_EQ(back, standard);
    }
    ImdStandard unchanged = ImdStandard::Ccif;
    EXPECT_FALSE(ImdStandardFromName("din", unchanged));
    EXPECT_EQ(unchanged, ImdStandard::Ccif);
}

} // namespace
