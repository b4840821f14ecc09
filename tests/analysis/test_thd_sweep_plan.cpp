// SPDX-License-Identifier: GPL-3.0-or-later
// The distortion sweeps' plan and what is read from their points as a whole:
// steps spaced as asked from end to end, windows that hold their tone clear of
// DC and fit between their step's settling and the next step, the 1 % THD+N
// point interpolated between the two steps around it, and the CSV rows with
// a figure below its floor written as "<floor" and a missing one empty.
#include "analysis/ThdSweepPlan.h"
#include "analysis/ThdSweepResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FrequencyCase {
    double fromHz, toHz;
    int stepsPerOctave;
    double rate;
};

class ThdSweepFrequencyPlan : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(ThdSweepFrequencyPlan, StepsSpanTheBandAndEachWindowFits)
{
    const FrequencyCase& c = GetParam();
    const ThdSweepPlan plan = ThdSweepPlan::Frequencies({c.fromHz, c.toHz, c.stepsPerOctave, -6}, c.rate);
    const std::vector<ThdSweepStep>& steps = plan.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(static_cast<int>(steps.size()), ThdSweepPlan::FrequencyCount(c.fromHz, c.toHz, c.stepsPerOctave));
    EXPECT_DOUBLE_EQ(steps.front().frequencyHz, c.fromHz);
    EXPECT_NEAR(steps.back().frequencyHz, c.toHz, 1e-9 * c.toHz);
    const double octave = 1.0 / c.stepsPerOctave;
    EXPECT_GE(static_cast<double>(plan.Lead().start), ThdSweepPlan::kPrerollSeconds * c.rate);
    size_t end = plan.Lead().start + plan.Lead().length;
    for (size_t k = 0; k < steps.size(); ++k) {
        const ThdSweepStep& s = steps[k];
        SCOPED_TRACE(s.frequencyHz);
        if (k > 0) {
            // Even on a logarithmic scale, within a tenth of a step of 1/N octave.
            const double ratio = std::log2(s.frequencyHz / steps[k - 1].frequencyHz);
            EXPECT_NEAR(ratio, std::log2(steps[1].frequencyHz / steps[0].frequencyHz), 1e-9);
            EXPECT_NEAR(ratio, octave, 0.1 * octave);
        }
        EXPECT_EQ(s.start, end) << "one signal, no gap between steps";
        EXPECT_EQ(s.levelDbfs, -6);
        // A power of two the analysis takes, holding the tone clear of DC.
        EXPECT_EQ(s.window & (s.window - 1), 0u);
        EXPECT_GE(s.window, 4096u);
        EXPECT_LE(s.window, 262144u);
        const double cycles = s.frequencyHz * static_cast<double>(s.window) / c.rate;
        EXPECT_GE(cycles, ThdSweepPlan::kMinCycles);
        // The shortest such: half the window would hold too few cycles or too little time.
        if (s.window > 4096u) {
            EXPECT_TRUE(cycles / 2 < ThdSweepPlan::kMinCycles ||
                        s.window / 2 < ThdSweepPlan::kMinWindowSeconds * c.rate);
        }
        // Settled for several periods, and the window ends a guard before the next step.
        EXPECT_GE(static_cast<double>(s.settle), ThdSweepPlan::kSettlePeriods * c.rate / s.frequencyHz);
        EXPECT_EQ(s.length, s.WindowOffset(plan.Guard()) + s.window + plan.Guard());
        EXPECT_GE(static_cast<double>(plan.Guard()), ThdSweepPlan::kGuardSeconds * c.rate);
        end = s.start + s.length;
    }
    EXPECT_EQ(plan.TotalFrames(), end);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThdSweepFrequencyPlan,
                         ::testing::Values(FrequencyCase{20, 20000, 3, 48000}, FrequencyCase{20, 20000, 6, 44100},
                                           FrequencyCase{20, 20000, 12, 96000}, FrequencyCase{100, 1000, 3, 192000},
                                           FrequencyCase{5, 40, 6, 48000}));

struct LevelCase {
    double fromDbfs, toDbfs, stepDb;
    double last; // the highest level planned
};

class ThdSweepLevelPlan : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ThdSweepLevelPlan, StepsClimbToTheTopWithoutPassingIt)
{
    const LevelCase& c = GetParam();
    const ThdSweepPlan plan = ThdSweepPlan::Levels({1000, c.fromDbfs, c.toDbfs, c.stepDb}, 48000);
    const std::vector<ThdSweepStep>& steps = plan.Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(static_cast<int>(steps.size()), ThdSweepPlan::LevelCount(c.fromDbfs, c.toDbfs, c.stepDb));
    EXPECT_DOUBLE_EQ(steps.front().levelDbfs, c.fromDbfs);
    EXPECT_NEAR(steps.back().levelDbfs, c.last, 1e-9);
    for (size_t k = 1; k < steps.size(); ++k) {
        EXPECT_NEAR(steps[k].levelDbfs - steps[k - 1].levelDbfs, c.stepDb, 1e-3 * c.stepDb);
        EXPECT_EQ(steps[k].frequencyHz, 1000);
    }
    // The lead is loud enough to be found, and never louder than needed.
    EXPECT_EQ(plan.Lead().levelDbfs, std::max(c.fromDbfs, ThdSweepPlan::kLeadDbfs));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThdSweepLevelPlan,
                         ::testing::Values(LevelCase{-60, 0, 1, 0}, LevelCase{-60, 0, 0.5, 0},
                                           LevelCase{-20, -3, 3, -5}, LevelCase{-90, -89.90001, 0.1, -89.90001},
                                           LevelCase{-10, -10, 1, -10}));

// A level sweep's point with THD+N at thdnDb and a clean tone otherwise.
ThdSweepPoint LevelPoint(double levelDbfs, double thdnDb, ThdPointStatus status = ThdPointStatus::Ok)
{
    ThdSweepPoint p;
    p.levelDbfs = levelDbfs;
    p.frequencyHz = 1000;
    p.status = status;
    p.report.thdnDb = thdnDb;
    return p;
}

struct CrossingCase {
    const char* name;
    std::vector<ThdSweepPoint> points;
    std::optional<double> expected;
};

class ThdSweepCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(ThdSweepCrossing, OnePercentLevel)
{
    ThdSweepResult result;
    result.kind = ThdSweepPlan::Kind::Level;
    result.points = GetParam().points;
    const std::optional<double> level = result.OnePercentLevelDbfs();
    ASSERT_EQ(level.has_value(), GetParam().expected.has_value());
    if (level) {
        EXPECT_NEAR(*level, *GetParam().expected, 1e-9);
    }
    result.kind = ThdSweepPlan::Kind::Frequency;
    EXPECT_FALSE(result.OnePercentLevelDbfs().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThdSweepCrossing,
    ::testing::Values(
        // -46 dB to -37 dB across 1 dB of level: -40 dB lies 2/3 of the way.
        CrossingCase{"between", {LevelPoint(-12, -50), LevelPoint(-11, -46), LevelPoint(-10, -37)}, -11 + 6.0 / 9},
        CrossingCase{"on a step", {LevelPoint(-12, -45), LevelPoint(-11, -40)}, -11},
        // Noise above 1 % at the bottom crosses downwards: the rising crossing counts.
        CrossingCase{"noise at the bottom",
                     {LevelPoint(-60, -30), LevelPoint(-59, -42), LevelPoint(-5, -41), LevelPoint(-4, -39)},
                     -4.5},
        // A bump in the noise below rises through 1 % too: the highest rise counts.
        CrossingCase{"two rises",
                     {LevelPoint(-50, -45), LevelPoint(-49, -38), LevelPoint(-48, -42), LevelPoint(-10, -41),
                      LevelPoint(-9, -39)},
                     -9.5},
        CrossingCase{"never reached", {LevelPoint(-12, -60), LevelPoint(-11, -50)}, std::nullopt},
        // An overloaded step is no measurement to interpolate to.
        CrossingCase{"overload", {LevelPoint(-12, -50), LevelPoint(-11, -20, ThdPointStatus::Overload)}, std::nullopt},
        CrossingCase{"a silent step between",
                     {LevelPoint(-12, -50), LevelPoint(-11, -20, ThdPointStatus::NoSignal), LevelPoint(-10, -30)},
                     std::nullopt}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(ThdSweepResult, WattsIntoTheLoad)
{
    // 2 V RMS at full scale, -6.0206 dBFS: 1 V, into 8 ohm 0.125 W.
    EXPECT_NEAR(ThdSweepResult::Watts(20 * std::log10(0.5), 2.0, 8.0), 0.125, 1e-12);
    EXPECT_NEAR(ThdSweepResult::Watts(0, 10.0, 4.0), 25.0, 1e-12);
}

// The fields of one CSV line.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

// A 1 kHz point at 48000 Hz with H2 to H5 measured, a floor at -120 dB.
ThdSweepPoint Measured()
{
    ThdSweepStep step;
    step.frequencyHz = 1000;
    step.levelDbfs = -6;
    ToneReport r;
    r.status = ToneStatus::Ok;
    r.tone = true;
    r.frequencyHz = 1000;
    r.harmonicsInBand = 8;
    r.harmonicFloorDb = -120;
    r.harmonicDb = {-60, -70, -130, -80, -125, -125, -125, -125};
    r.thdPercent = 0.1;
    r.thdDb = -60;
    r.thdnDb = -59;
    r.snrDb = 80;
    return ThdSweepPoint::From(step, r);
}

TEST(ThdSweepResult, CsvRowsSayWhatLiesBelowTheFloor)
{
    ThdSweepResult result;
    result.kind = ThdSweepPlan::Kind::Frequency;
    result.points.push_back(Measured());
    ThdSweepPoint quiet = Measured(); // THD itself below the floor of eight harmonics
    quiet.report.thdDb = -112;
    quiet = ThdSweepPoint::From(ThdSweepStep{1000, -6}, quiet.report);
    result.points.push_back(quiet);
    ThdSweepPoint high = Measured(); // no harmonic below half the rate
    high.report.harmonicsInBand = 0;
    high = ThdSweepPoint::From(ThdSweepStep{1000, -6}, high.report);
    result.points.push_back(high);
    ToneReport over;
    over.status = ToneStatus::Overload;
    result.points.push_back(ThdSweepPoint::From(ThdSweepStep{1000, -6}, over));

    std::vector<std::vector<std::string>> rows;
    std::stringstream in(result.Csv());
    std::string line;
    while (std::getline(in, line))
        rows.push_back(Fields(line));
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string> header = {"frequency_hz", "thd_percent", "thd_db", "thdn_db", "h2_db",
                                             "h3_db",        "h4_db",       "h5_db",  "status"};
    EXPECT_EQ(rows[0], header);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), header.size());
    // Measured: numbers, H4 under its floor as the floor with "<".
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1000.00", "0.10000", "-60.00", "-59.00", "-60.00", "-70.00",
                                                 "<-120.00", "-80.00", "ok"}));
    // THD under the floor of its eight harmonics' lobes: -120 + 9.03 dB.
    const double thdFloor = -120 + 10 * std::log10(8.0);
    char floorDb[32], floorPercent[32];
    std::snprintf(floorDb, sizeof floorDb, "<%.2f", thdFloor);
    std::snprintf(floorPercent, sizeof floorPercent, "<%.5f", 100 * std::pow(10, thdFloor / 20));
    EXPECT_EQ(rows[2][1], floorPercent);
    EXPECT_EQ(rows[2][2], floorDb);
    EXPECT_EQ(rows[2][8], "below_floor");
    // No harmonic in band: THD and the harmonics are empty, THD+N stays.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"1000.00", "", "", "-59.00", "", "", "", "", "ok"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"1000.00", "", "", "", "", "", "", "", "overload"}));

    result.kind = ThdSweepPlan::Kind::Level;
    EXPECT_EQ(result.Csv().substr(0, result.Csv().find(',')), "level_dbfs");
    EXPECT_EQ(Fields(ThdSweepResult::CsvRow(result.kind, result.points[0]))[0], "-6.00");
}

} // namespace
