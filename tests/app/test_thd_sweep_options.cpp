// SPDX-License-Identifier: GPL-3.0-or-later
// The distortion sweeps' options as a table: the values each sweep starts
// with, and the arguments refused with a message that names the option at
// fault; the plan each sweep's options make.
#include "app/cli/CommandLine.h"
#include "app/cli/ThdSweepRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// The rows fill this aggregate by position, so the members' order is part of the table: a new
// member goes at the end, or the values after it shift in the longer rows. A row that sets a level
// option must first spell out the frequency sweep's 20, 20000, -6 and 3. Members a row leaves out
// keep the initialisers here, which are thereby the expected defaults of the parser.
struct SweepCase {
    std::vector<std::string> args;
    Action action;
    std::string text = {}; // the file, or a piece of the error message
    // Against frequency.
    double fromHz = 20, toHz = 20000, levelDbfs = -6;
    int stepsPerOctave = 3;
    // Against level.
    double frequencyHz = 1000, fromLevelDbfs = -60, toLevelDbfs = 0, stepDb = 1, loadOhms = 0;
    unsigned rate = 48000;
    int channel = 0;
};

// Brackets each argument so that its boundaries show in a failure: "--to", "1000" reads [--to]
// [1000], while the joined form reads [--to=1000].
std::string Shown(const std::vector<std::string>& args)
{
    std::string shown;
    for (const std::string& a : args)
        shown += "[" + a + "] ";
    return shown;
}

TEST(ThdSweepOptions, ArgumentsGiveTheirSweepOrAMessageNamingTheOption)
{
    // Accepted rows come first, then the refused ones. Some refusals rest on a default: with
    // --to-level left at 0, going from -100 in steps of 0.1 dB takes 1000 intervals, so 1001
    // levels with both ends, just over the limit. The band from 1000 to 1500 Hz is a ratio of 1.5,
    // short of the 2 that makes an octave. A load of 0 is refused as an argument although it is
    // the value held when the option is absent.
    const SweepCase cases[] = {
        {{"--measure-thd-sweep", "f.csv"}, Action::MeasureThdSweep, "f.csv"},
        {{"--measure-thd-sweep=-", "--from", "100", "--to=10000", "--steps-per-octave", "12", "--level", "-20"},
         Action::MeasureThdSweep,
         "-",
         100,
         10000,
         -20,
         12},
        {{"--measure-thd-level", "l.csv"}, Action::MeasureThdLevel, "l.csv"},
        {{"--measure-thd-level", "l.csv", "--frequency", "440", "--from-level", "-40", "--to-level=-3", "--step", "0.5",
          "--load-ohms", "8"},
         Action::MeasureThdLevel,
         "l.csv",
         20,
         20000,
         -6,
         3,
         440,
         -40,
         -3,
         0.5,
         8},
        // The device options go with both.
        {{"--measure-thd-level", "l.csv", "--rate", "96000", "--channel", "right"},
         Action::MeasureThdLevel,
         "l.csv",
         20,
         20000,
         -6,
         3,
         1000,
         -60,
         0,
         1,
         0,
         96000,
         1},
        {{"--measure-thd-sweep", "f.csv", "--steps-per-octave", "5"}, Action::Error, "--steps-per-octave: '5'"},
        {{"--measure-thd-sweep", "f.csv", "--steps-per-octave", "x"}, Action::Error, "--steps-per-octave: 'x'"},
        {{"--measure-thd-level", "l.csv", "--from-level", "-10", "--to-level", "-20"},
         Action::Error,
         "--to-level: -20 dBFS is below --from-level -10"},
        {{"--measure-thd-level", "l.csv", "--from-level", "-101"}, Action::Error, "--from-level: -101 is outside"},
        {{"--measure-thd-level", "l.csv", "--to-level", "1"}, Action::Error, "--to-level: 1 is outside"},
        {{"--measure-thd-level", "l.csv", "--step", "0"}, Action::Error, "--step: 0 is outside"},
        {{"--measure-thd-level", "l.csv", "--load-ohms", "0"}, Action::Error, "--load-ohms: 0 is outside"},
        {{"--measure-thd-level", "l.csv", "--from-level", "-100", "--step", "0.1"},
         Action::Error,
         "--step: 0.1 dB from -100 to 0 dBFS makes more than 1000 steps"},
        {{"--measure-thd-sweep", "f.csv", "--load-ohms", "8"},
         Action::Error,
         "--load-ohms goes with --measure-thd-level, not with --measure-thd-sweep"},
        {{"--measure-thd-level", "l.csv", "--steps-per-octave", "6"},
         Action::Error,
         "--steps-per-octave goes with --measure-thd-sweep, not with --measure-thd-level"},
        {{"--measure-thd-level", "l.csv", "--to", "1000"}, Action::Error, "--to goes with"},
        {{"--measure-distortion", "d.csv", "--step", "1"}, Action::Error, "--step goes with --measure-thd-level"},
        {{"--measure-thd-sweep", "f.csv", "--frequency", "440"}, Action::Error, "--frequency goes with"},
        {{"--measure-thd-sweep", "f.csv", "--measure-thd-level", "l.csv"},
         Action::Error,
         "--measure-thd-sweep and --measure-thd-level cannot be given together"},
        {{"--measure-thd-sweep", "f.csv", "--from", "1000", "--to", "1500"}, Action::Error, "less than an octave"},
        {{"--measure-thd-sweep", "f.csv", "--to", "30000"}, Action::Error, "--to: 30000 is outside"},
        {{"--measure-thd-sweep"}, Action::Error, "--measure-thd-sweep needs a value"},
        {{"--load-ohms", "8"}, Action::Error, "--load-ohms needs --measure-thd-level FILE"},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const CommandLine cl = CommandLine::Parse(c.args);
        // A wrong action ends the whole test here, so later rows don't run; the parser's message
        // is printed to tell why a row was refused.
        ASSERT_EQ(cl.action, c.action) << cl.error;
        if (c.action == Action::Error) {
            // Matching a piece pins the option and the value at fault while the rest of the
            // wording stays free to change.
            EXPECT_NE(cl.error.find(c.text), std::string::npos) << cl.error;
            continue;
        }
        // Both sweeps' fields are compared in every accepted row, so an option stored in the wrong
        // field fails too. Exact equality holds for the doubles because the table's accepted
        // values are whole numbers or 0.5, which binary represents exactly.
        EXPECT_EQ(cl.csvPath, c.text);
        EXPECT_EQ(cl.fromHz, c.fromHz);
        EXPECT_EQ(cl.toHz, c.toHz);
        EXPECT_EQ(cl.levelDbfs, c.levelDbfs);
        EXPECT_EQ(cl.stepsPerOctave, c.stepsPerOctave);
        EXPECT_EQ(cl.frequencyHz, c.frequencyHz);
        EXPECT_EQ(cl.fromLevelDbfs, c.fromLevelDbfs);
        EXPECT_EQ(cl.toLevelDbfs, c.toLevelDbfs);
        EXPECT_EQ(cl.stepDb, c.stepDb);
        EXPECT_EQ(cl.loadOhms, c.loadOhms);
        EXPECT_EQ(cl.rate, c.rate);
        EXPECT_EQ(cl.channel, c.channel);
    }
}

// Each sweep's options make its plan: the band or the levels asked for.
TEST(ThdSweepOptions, OptionsMakeThePlan)
{
    // From 50 to 800 Hz is a factor of 16, or 4 octaves; at 6 steps each, plus the starting step,
    // that makes 25.
    const CommandLine sweep = CommandLine::Parse(
        {"--measure-thd-sweep", "f.csv", "--from", "50", "--to", "800", "--steps-per-octave", "6", "--level", "-12"});
    const ThdSweepPlan frequencies = ThdSweepRun::Plan(sweep);
    ASSERT_EQ(frequencies.GetKind(), ThdSweepPlan::Kind::Frequency);
    // Has to stop the test on a mismatch, since front() and back() below need a step to exist.
    ASSERT_EQ(frequencies.Steps().size(), 4u * 6 + 1);
    EXPECT_DOUBLE_EQ(frequencies.Steps().front().frequencyHz, 50);
    // The ratio between sixth-octave steps, 2^(1/6), has no exact double, hence a tolerance at the
    // upper end.
    EXPECT_NEAR(frequencies.Steps().back().frequencyHz, 800, 1e-9);
    for (const ThdSweepStep& s : frequencies.Steps())
        EXPECT_EQ(s.levelDbfs, -12);

    const CommandLine level = CommandLine::Parse({"--measure-thd-level", "l.csv", "--frequency", "440", "--from-level",
                                                  "-30", "--to-level", "-10", "--step", "2", "--rate", "44100"});
    const ThdSweepPlan levels = ThdSweepRun::Plan(level);
    ASSERT_EQ(levels.GetKind(), ThdSweepPlan::Kind::Level);
    EXPECT_EQ(levels.SampleRate(), 44100);
    // 20 dB in steps of 2 is 10 intervals, so 11 levels with both ends.
    ASSERT_EQ(levels.Steps().size(), 11u);
    // Step k lies at -30 + 2k dBFS, which puts k = 10 on the -10 asked for; the frequency stays
    // fixed throughout.
    for (size_t k = 0; k < levels.Steps().size(); ++k) {
        EXPECT_EQ(levels.Steps()[k].frequencyHz, 440);
        EXPECT_NEAR(levels.Steps()[k].levelDbfs, -30 + 2.0 * static_cast<double>(k), 1e-9);
    }
}

} // namespace
