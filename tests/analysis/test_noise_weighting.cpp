// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/NoiseWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Curve = NoiseWeighting::Curve;

// The standards' formulas written out again in their own dB form, to hold
// the weighting's power factors against.
double FormulaADb(double f)
{
    // The corner frequencies in Hz. In the expression below f1 and f4 count twice, while f2 and f3
    // share the square root and count once each.
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
    const double ra = f4 * f4 * std::pow(f, 4) /
                      ((f * f + f1 * f1) * std::sqrt((f * f + f2 * f2) * (f * f + f3 * f3)) * (f * f + f4 * f4));
    // The ratio is about 0.794 at 1 kHz, which is -2.0 dB; the added 2.000 brings the curve to 0
    // dB there. The frequency must be above zero, or the logarithm has no finite value.
    return 20.0 * std::log10(ra) + 2.000;
}

double FormulaItuDb(double f)
{
    // The even powers in h1 and the odd ones in h2 are the real and imaginary parts of the
    // filter's denominator, so the root of their squares is its magnitude.
    auto r = [](double x) {
        const double h1 = -4.737338981378384e-24 * std::pow(x, 6) + 2.043828333606125e-15 * std::pow(x, 4) -
                          1.363894795463638e-7 * x * x + 1.0;
        const double h2 =
            1.306612257412824e-19 * std::pow(x, 5) - 2.118150887518656e-11 * std::pow(x, 3) + 5.559488023498642e-4 * x;
        return 1.246332637532143e-4 * x / std::sqrt(h1 * h1 + h2 * h2);
    };
    // Dividing by the value at 1000 Hz makes the result exactly 0 dB there and cancels the
    // constant factor in r.
    return 20.0 * std::log10(r(f) / r(1000.0));
}

// The tables give one decimal: a value within half of it, and a hair for the
// decimal's own binary rounding.
constexpr double kTableRounding = 0.05 + 1e-3;

TEST(NoiseWeighting, AAgainstTheStandardsTable)
{
    // IEC 61672-1 lists A at the nominal one-third-octave frequencies, each
    // computed at its exact base-ten frequency 1000 * 10^(n/10).
    const double table[] = {-70.4, -63.4, -56.7, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2, -22.5, -19.1, -16.1,
                            -13.4, -10.9, -8.6,  -6.6,  -4.8,  -3.2,  -1.9,  -0.8,  0.0,   0.6,   1.0,   1.2,
                            1.3,   1.2,   1.0,   0.5,   -0.1,  -1.1,  -2.5,  -4.3,  -6.6,  -9.3};
    for (int i = 0; i < static_cast<int>(std::size(table)); ++i) {
        // Entry 20 is 1 kHz, so entry 0 is 10 Hz and entry 33 is 19953 Hz. Nominal values such as
        // 12500 for 12589 Hz would shift the gain where the curve is steep.
        const double f = 1000.0 * std::pow(10.0, (i - 20) / 10.0);
        EXPECT_NEAR(NoiseWeighting::GainDb(Curve::A, f), table[i], kTableRounding) << f << " Hz";
    }
}

TEST(NoiseWeighting, Itu468AgainstTheStandardsTable)
{
    struct Row {
        double hz, db;
    };
    // Unlike the A table, these rows are evaluated at the very frequencies listed.
    const Row table[] = {{31.5, -29.9},  {63, -23.9},    {100, -19.8},  {200, -13.8}, {400, -7.8},  {800, -1.9},
                         {1000, 0.0},    {2000, 5.6},    {3150, 9.0},   {4000, 10.5}, {5000, 11.7}, {6300, 12.2},
                         {7100, 12.0},   {8000, 11.4},   {9000, 10.1},  {10000, 8.1}, {12500, 0.0}, {14000, -5.3},
                         {16000, -11.7}, {20000, -22.2}, {31500, -42.7}};
    for (const Row& row : table)
        EXPECT_NEAR(NoiseWeighting::GainDb(Curve::Itu468, row.hz), row.db, kTableRounding) << row.hz << " Hz";
}

TEST(NoiseWeighting, EveryCurveFollowsItsFormulaBetweenTheTablesFrequencies)
{
    struct Case {
        Curve curve;
        // A plain function pointer holds the lambda for Flat as well, since that lambda captures
        // nothing.
        double (*formula)(double);
    };
    const Case cases[] = {
        {Curve::A, FormulaADb}, {Curve::Itu468, FormulaItuDb}, {Curve::Flat, [](double) { return 0.0; }}};
    for (const Case& c : cases) {
        // Frequencies off the tables' grid, from 5 Hz to 40 kHz.
        for (double f = 5.0; f < 40000.0; f *= 1.0137) {
            const double dGain = NoiseWeighting::GainDb(c.curve, f);
            EXPECT_NEAR(dGain, c.formula(f), 0.01) << f << " Hz";
            // PowerGain is a factor on power, so its dB value takes 10 and not 20 times the
            // logarithm. This ties the two functions together far more tightly than the formula
            // check above.
            EXPECT_NEAR(10.0 * std::log10(NoiseWeighting::PowerGain(c.curve, f)), dGain, 1e-9) << f << " Hz";
        }
    }
}

TEST(NoiseWeighting, ZeroAtOneKilohertzAndItu468PeaksNearSixPointThree)
{
    // The 2.000 dB in the A formula is a rounded offset, so its zero is held to 0.001 dB, while
    // the ITU curve is held to 1e-9.
    EXPECT_NEAR(NoiseWeighting::GainDb(Curve::A, 1000.0), 0.0, 1e-3);
    EXPECT_NEAR(NoiseWeighting::GainDb(Curve::Itu468, 1000.0), 0.0, 1e-9);
    // The start value lies far below the curve's gains, so the first frequency is always taken as
    // the first peak.
    double dPeakHz = 0, dPeakDb = -1e9;
    for (double f = 1000.0; f < 20000.0; f += 1.0) {
        const double d = NoiseWeighting::GainDb(Curve::Itu468, f);
        if (d > dPeakDb) {
            dPeakDb = d;
            dPeakHz = f;
        }
    }
    EXPECT_NEAR(dPeakDb, 12.2, 0.05);
    // The top is broad: the table has 11.7 dB at 5000 Hz and 12.0 at 7100 around the 12.2 at 6300,
    // so the frequency gets a wide tolerance and the level a narrow one.
    EXPECT_NEAR(dPeakHz, 6300.0, 300.0);
    // Checked as a power factor because 0 Hz is shut out entirely, which in dB would be minus
    // infinity.
    EXPECT_EQ(NoiseWeighting::PowerGain(Curve::A, 0.0), 0.0);
    EXPECT_EQ(NoiseWeighting::PowerGain(Curve::Itu468, 0.0), 0.0);
}

} // namespace
