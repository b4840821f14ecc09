// SPDX-License-Identifier: GPL-3.0-or-later
// The band Leq: two stretches of known levels average to their energy mean,
// weighted by their times; a set time cuts off what comes after it.
#include "analysis/BandLeq.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Three bands and an overall at the given dBFS levels.
BandLevels At(double d0, double d1, double d2, double dOverall)
{
    auto p = [](double db) { return std::pow(10.0, db / 10); };
    BandLevels levels;
    levels.power = {p(d0), p(d1), p(d2)};
    levels.overall = p(dOverall);
    return levels;
}

double EnergyMeanDb(double a, double ta, double b, double tb)
{
    return 10 * std::log10((std::pow(10.0, a / 10) * ta + std::pow(10.0, b / 10) * tb) / (ta + tb));
}

} // namespace

TEST(BandLeq, AveragesTwoStretchesByTheirEnergy)
{
    struct Case {
        double setSeconds; // 0: no set time
        int firstSpectra;  // spectra of the first levels
        int secondSpectra; // then spectra of the second levels
        double hop;        // seconds each spectrum stands for
    };
    const Case cases[] = {
        {0, 10, 10, 0.1},    // two equal halves
        {0, 30, 10, 0.05},   // three quarters and one
        {2.0, 10, 10, 0.1},  // a set time that just fills
        {1.5, 10, 10, 0.1},  // the second half cut to 0.5 s
        {1.05, 10, 10, 0.1}, // the spectrum that crosses counts in part
    };
    const BandLevels first = At(-20, -30, -60, -10);
    const BandLevels second = At(-40, -30, -3, -25);
    for (const Case& c : cases) {
        BandLeq leq(c.setSeconds);
        for (int i = 0; i < c.firstSpectra; ++i)
            ASSERT_TRUE(leq.Add(first, c.hop));
        for (int i = 0; i < c.secondSpectra; ++i)
            ASSERT_TRUE(leq.Add(second, c.hop));
        const double t1 = c.firstSpectra * c.hop;
        double t2 = c.secondSpectra * c.hop;
        if (c.setSeconds > 0)
            t2 = std::min(t2, c.setSeconds - t1);
        EXPECT_NEAR(leq.Elapsed(), t1 + t2, 1e-9);
        EXPECT_EQ(leq.Complete(), c.setSeconds > 0 && c.setSeconds <= t1 + c.secondSpectra * c.hop + 1e-9);
        const BandLevels mean = leq.Leq();
        ASSERT_EQ(mean.power.size(), 3u);
        const double expected[] = {EnergyMeanDb(-20, t1, -40, t2), EnergyMeanDb(-30, t1, -30, t2),
                                   EnergyMeanDb(-60, t1, -3, t2)};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(OctaveBands::Dbfs(mean.power[i]), expected[i], 1e-9) << "band " << i << ", " << t1 + t2;
        EXPECT_NEAR(OctaveBands::Dbfs(mean.overall), EnergyMeanDb(-10, t1, -25, t2), 1e-9);
    }
}

TEST(BandLeq, ResetAndRefusals)
{
    BandLeq leq(1.0);
    EXPECT_TRUE(leq.Leq().power.empty());
    ASSERT_TRUE(leq.Add(At(-10, -10, -10, -10), 0.5));
    // A spectrum of other bands, no time, a level that is not a power.
    BandLevels two;
    two.power = {1, 1};
    EXPECT_FALSE(leq.Add(two, 0.1));
    EXPECT_FALSE(leq.Add(At(-10, -10, -10, -10), 0));
    EXPECT_FALSE(leq.Add(At(-10, NAN, -10, -10), 0.1));
    BandLevels negative = At(-10, -10, -10, -10);
    negative.overall = -1;
    EXPECT_FALSE(leq.Add(negative, 0.1));
    EXPECT_NEAR(leq.Elapsed(), 0.5, 1e-12);
    EXPECT_NEAR(OctaveBands::Dbfs(leq.Leq().power[1]), -10, 1e-9);
    // After a reset it starts again, and takes other bands.
    leq.Reset();
    EXPECT_EQ(leq.Elapsed(), 0);
    EXPECT_TRUE(leq.Leq().power.empty());
    EXPECT_TRUE(leq.Add(two, 0.1));
    EXPECT_FALSE(leq.SetSeconds(-1));
    EXPECT_FALSE(leq.SetSeconds(INFINITY));
    EXPECT_EQ(leq.GetSeconds(), 1.0);
    EXPECT_TRUE(leq.SetSeconds(0)); // starts again
    EXPECT_EQ(leq.Elapsed(), 0);
}
