// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's noises: pink falls 3.01 dB an octave, white is
// flat, both from their seed; the periodic noises are flat (or 1/f) bin for
// bin over exactly one period and repeat sample for sample.
#include "tests/audio/GeneratorSignals.h"

#include "analysis/FftwPlan.h"
#include "audio/FunctionGenerator.h"
#include "audio/PinkFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Welch's average of Hann-windowed transforms of n points, half overlapped,
// of the left channel over `seconds`; power a bin.
std::vector<double> Welch(FunctionGenerator& g, int n, double seconds)
{
    FftwPlan plan(n, FftwPlan::Direction::Forward);
    std::vector<double> window(static_cast<size_t>(n)), power(static_cast<size_t>(n / 2 + 1), 0.0);
    for (int i = 0; i < n; ++i)
        window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    std::vector<double> history = gen_test::Channel(g, static_cast<size_t>(n / 2), 0);
    const auto segments = static_cast<int>(seconds * g.Rate() / (n / 2)) - 1;
    for (int s = 0; s < segments; ++s) {
        const std::vector<double> next = gen_test::Channel(g, static_cast<size_t>(n / 2), 0);
        history.insert(history.end(), next.begin(), next.end());
        for (int i = 0; i < n; ++i)
            plan.Real()[i] = history[static_cast<size_t>(i)] * window[static_cast<size_t>(i)];
        plan.Execute();
        for (int k = 0; k <= n / 2; ++k)
            power[static_cast<size_t>(k)] +=
                plan.Bins()[k][0] * plan.Bins()[k][0] + plan.Bins()[k][1] * plan.Bins()[k][1];
        history.erase(history.begin(), history.begin() + n / 2);
    }
    return power;
}

struct Slope {
    GeneratorShape shape;
    double rate;
    double exponent; // power a bin goes as f^-exponent
};

} // namespace

// Each third-octave band from 20 Hz to 20 kHz against the line: its power
// over the power the ideal 1/f^e line puts in the same bins, all within
// 0.2 dB of their mean; the fitted slope 3.01 dB an octave (pink) or 0.
//
// The band at 20 Hz is 4.6 Hz wide: a minute of noise measures its power to
// 0.26 dB (one standard deviation, from its time-bandwidth product of 280),
// which no generator could hold to 0.2 dB. Twenty minutes bring that to
// 0.06 dB, so that the test sees the generator's slope and not chance.
TEST(FunctionGeneratorNoise, FallsThreeDbAnOctaveOrStaysFlat)
{
    for (const Slope c : {Slope{GeneratorShape::PinkNoise, 44100, 1}, Slope{GeneratorShape::PinkNoise, 192000, 1},
                          Slope{GeneratorShape::WhiteNoise, 48000, 0}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " at " << c.rate);
        GeneratorSettings s;
        s.left.shape = c.shape;
        s.right.shape = GeneratorShape::Silence;
        s.left.levelDbfs = -12;
        s.noiseSeed = 20270103;
        FunctionGenerator g(c.rate);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        const int n = c.rate > 100000 ? 262144 : 65536;
        const double minutes = c.rate > 100000 ? 5 : 20; // the bins at 192 kHz are wider: fewer minutes suffice
        const std::vector<double> p = Welch(g, n, minutes * 60);
        const double binHz = c.rate / n;
        std::vector<double> x, y;
        for (double centre = 20; centre <= 20001; centre *= std::pow(2.0, 1.0 / 3)) {
            const auto lo = static_cast<int>(std::ceil(centre * std::pow(2.0, -1.0 / 6) / binHz));
            const auto hi = static_cast<int>(std::floor(centre * std::pow(2.0, 1.0 / 6) / binHz));
            double measured = 0, line = 0;
            for (int k = lo; k <= hi; ++k) {
                measured += p[static_cast<size_t>(k)];
                line += std::pow(k * binHz / 1000, -c.exponent);
            }
            x.push_back(std::log2(centre / 1000));
            y.push_back(10 * std::log10(measured / line));
        }
        double mean = 0;
        for (double v : y)
            mean += v / static_cast<double>(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(y[i], mean, 0.2) << "band at " << 1000 * std::exp2(x[i]) << " Hz";
        // The slope of the band densities themselves: the line's plus the residual's.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const auto m = static_cast<double>(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double density = y[i] - 10 * c.exponent * std::log10(2.0) * x[i];
            sx += x[i];
            sy += density;
            sxx += x[i] * x[i];
            sxy += x[i] * density;
        }
        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        EXPECT_NEAR(slope, -3.0103 * c.exponent, 0.02) << "dB an octave";
    }
}

TEST(FunctionGeneratorNoise, SameSeedSameNoiseOtherSeedOther)
{
    for (const GeneratorShape shape : {GeneratorShape::WhiteNoise, GeneratorShape::PinkNoise,
                                       GeneratorShape::PeriodicWhiteNoise, GeneratorShape::PeriodicPinkNoise}) {
        SCOPED_TRACE(static_cast<int>(shape));
        GeneratorSettings s;
        s.left.shape = s.right.shape = shape;
        s.noiseSeed = 7;
        FunctionGenerator a(48000), b(48000), c(48000);
        ASSERT_EQ(a.Apply(s).problem, GeneratorProblem::None);
        ASSERT_EQ(b.Apply(s).problem, GeneratorProblem::None);
        s.noiseSeed = 8;
        ASSERT_EQ(c.Apply(s).problem, GeneratorProblem::None);
        a.Restart();
        b.Restart();
        c.Restart();
        const std::vector<double> x = gen_test::Channel(a, 4096, 0), y = gen_test::Channel(b, 4096, 0),
                                  z = gen_test::Channel(c, 4096, 0);
        EXPECT_EQ(x, y);
        EXPECT_NE(x, z);
    }
}

// Over exactly one period the transform has no leakage: every bin but DC and
// half the rate has the same magnitude (white) or k^-1/2 of bin 1's (pink).
TEST(FunctionGeneratorNoise, PeriodicNoiseIsFlatBinForBinAndRepeats)
{
    for (const bool pink : {false, true})
        for (const int length : {4096, 65536}) {
            SCOPED_TRACE(testing::Message() << (pink ? "pink " : "white ") << length);
            GeneratorSettings s;
            s.left.shape = pink ? GeneratorShape::PeriodicPinkNoise : GeneratorShape::PeriodicWhiteNoise;
            s.periodLength = length;
            s.left.levelDbfs = -12;
            FunctionGenerator g(48000);
            ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
            g.Restart();
            const std::vector<double> x = gen_test::Channel(g, 3 * static_cast<size_t>(length), 0, 1000);
            for (size_t i = 0; i + static_cast<size_t>(length) < x.size(); ++i)
                ASSERT_EQ(x[i], x[i + static_cast<size_t>(length)]) << "sample " << i;
            FftwPlan plan(length, FftwPlan::Direction::Forward);
            for (int i = 0; i < length; ++i)
                plan.Real()[i] = x[static_cast<size_t>(i)];
            plan.Execute();
            const auto magnitude = [&](int k) { return std::hypot(plan.Bins()[k][0], plan.Bins()[k][1]); };
            double lo = 1e300, hi = 0;
            for (int k = 1; k < length / 2; ++k) {
                const double m = magnitude(k) * (pink ? std::sqrt(static_cast<double>(k)) : 1.0);
                lo = std::min(lo, m);
                hi = std::max(hi, m);
            }
            EXPECT_LT(20 * std::log10(hi / lo), 0.01);
            EXPECT_LT(magnitude(0), 1e-6 * hi); // no DC but the floats' rounding
        }
}

// The pink filter's own power response, from its coefficients: on the 1/f
// line through 1 kHz within 0.02 dB from 10 Hz to 0.46 of the rate, at every
// rate a stream takes.
TEST(PinkFilter, PowerFollowsOneOverF)
{
    for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        const PinkFilter f(rate);
        const auto db = [&](double hz) { return 10 * std::log10(f.Power(2 * std::numbers::pi * hz / rate) * hz); };
        const double reference = db(1000);
        for (double hz = 10; hz <= 0.46 * rate; hz *= std::pow(2.0, 1.0 / 12))
            ASSERT_NEAR(db(hz), reference, 0.02) << hz << " Hz";
    }
}
