// SPDX-License-Identifier: GPL-3.0-or-later
// The A and C weightings against IEC 61672-1: its table of values at the
// exact base-ten 1/3-octave frequencies (rounded to 0.1 dB) and its closed
// formula with the printed pole frequencies and normalisation constants.
#include "analysis/BandWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The formula as the standard prints it, with its rounded constants.
double PrintedFormulaDb(Weighting w, double f)
{
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
    const double fsq = f * f;
    const double c = f4 * f4 * fsq / ((fsq + f1 * f1) * (fsq + f4 * f4));
    if (w == Weighting::C)
        return 20 * std::log10(c) - (-0.062);
    return 20 * std::log10(c * fsq / (std::sqrt(fsq + f2 * f2) * std::sqrt(fsq + f3 * f3))) - (-2.000);
}

} // namespace

TEST(BandWeighting, MatchesTheStandardsTable)
{
    struct Case {
        int x; // band: 1000 * 10^(x / 10) Hz
        double aDb;
        double cDb;
    };
    const Case cases[] = {
        {-20, -70.4, -14.3}, {-19, -63.4, -11.2}, {-18, -56.7, -8.5}, {-17, -50.5, -6.2}, {-16, -44.7, -4.4},
        {-15, -39.4, -3.0},  {-14, -34.6, -2.0},  {-13, -30.2, -1.3}, {-12, -26.2, -0.8}, {-11, -22.5, -0.5},
        {-10, -19.1, -0.3},  {-9, -16.1, -0.2},   {-8, -13.4, -0.1},  {-7, -10.9, 0.0},   {-6, -8.6, 0.0},
        {-5, -6.6, 0.0},     {-4, -4.8, 0.0},     {-3, -3.2, 0.0},    {-2, -1.9, 0.0},    {-1, -0.8, 0.0},
        {0, 0.0, 0.0},       {1, 0.6, 0.0},       {2, 1.0, -0.1},     {3, 1.2, -0.2},     {4, 1.3, -0.3},
        {5, 1.2, -0.5},      {6, 1.0, -0.8},      {7, 0.5, -1.3},     {8, -0.1, -2.0},    {9, -1.1, -3.0},
        {10, -2.5, -4.4},    {11, -4.3, -6.2},    {12, -6.6, -8.5},   {13, -9.3, -11.2},
    };
    for (const Case& c : cases) {
        const double f = 1000.0 * std::pow(10.0, c.x / 10.0);
        // The table rounds to 0.1 dB.
        EXPECT_NEAR(BandWeighting::Db(Weighting::A, f), c.aDb, 0.05 + 1e-9) << f << " Hz";
        EXPECT_NEAR(BandWeighting::Db(Weighting::C, f), c.cDb, 0.05 + 1e-9) << f << " Hz";
        EXPECT_EQ(BandWeighting::Db(Weighting::Z, f), 0.0) << f << " Hz";
    }
}

TEST(BandWeighting, MatchesTheStandardsFormula)
{
    for (Weighting w : {Weighting::A, Weighting::C}) {
        for (double f = 5.0; f < 100000.0; f *= 1.037) {
            EXPECT_NEAR(BandWeighting::Db(w, f), PrintedFormulaDb(w, f), 0.01) << f << " Hz";
            EXPECT_NEAR(10 * std::log10(BandWeighting::PowerGain(w, f)), BandWeighting::Db(w, f), 1e-9) << f;
        }
        // Normalised exactly at the reference frequency.
        EXPECT_NEAR(BandWeighting::Db(w, 1000.0), 0.0, 1e-12);
        EXPECT_EQ(BandWeighting::PowerGain(w, 0.0), 0.0);
        EXPECT_TRUE(std::isinf(BandWeighting::Db(w, 0.0)));
    }
    EXPECT_TRUE(std::isnan(BandWeighting::Db(Weighting::C, -1.0)));
    EXPECT_TRUE(std::isnan(BandWeighting::PowerGain(Weighting::A, NAN)));
}
