// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation measurement's options as a table: the standard's own
// tones where none are given, the values given, and the refusals with a
// message that names the option and says what is wrong.
#include "app/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the option table. `accepted` decides what is compared: `settings` and `levelDbfs` for
// a command line that parses, only `text` for a refusal. The defaulted members let a row stop at
// the last value it needs.
struct ImdCase {
    std::vector<std::string> args; // after --measure-imd out.csv
    bool accepted;
    // Accepted: the settings. Refused: a piece of the message.
    ImdSettings settings = {};
    // Looked up as a substring of the error, so a row quotes only the telling part. Left empty it
    // would match any message, so a refused row has to fill it.
    std::string text = {};
    // The level expected when a row gives no --level; only the row with -12 replaces it.
    double levelDbfs = -6;
};

TEST(ImdCommandLine, StandardsTonesAndRatioOrAMessageNamingTheOption)
{
    const ImdSettings smpte = ImdSettings::For(ImdStandard::Smpte);
    const ImdSettings ccif = ImdSettings::For(ImdStandard::Ccif);
    // Settings are listed as standard, f1, f2, ratio, and an option left out keeps the standard's
    // value: --ratio 0.1 alone still expects 60 and 7000 Hz. The upper limit for a tone depends on
    // --rate: 30000 Hz is taken at 96000, while 21000 is refused without it. The refused products
    // work out as 7000 - 3 * 2500 = -500 Hz, 2 * 19000 - 15000 = 23000 Hz against half of 44100,
    // and 7000 - 3 * 1750 = 1750 Hz, which is f1 itself.
    const ImdCase cases[] = {
        {{}, true, smpte},
        {{"--standard", "smpte"}, true, smpte},
        {{"--standard=ccif"}, true, ccif},
        {{"--standard", "ccif", "--level", "-12"}, true, ccif, {}, -12},
        {{"--f1", "250", "--f2", "8000"}, true, {ImdStandard::Smpte, 250, 8000, 4}},
        {{"--standard", "ccif", "--f1", "13000", "--f2", "14000", "--ratio", "2"},
         true,
         {ImdStandard::Ccif, 13000, 14000, 2}},
        {{"--ratio", "0.1"}, true, {ImdStandard::Smpte, 60, 7000, 0.1}},
        {{"--ratio", "10", "--rate", "96000", "--f2", "30000"}, true, {ImdStandard::Smpte, 60, 30000, 10}},
        {{"--standard", "din"}, false, {}, "option --standard: 'din' is neither"},
        {{"--standard", "smpte", "--standard", "ccif"}, false, {}, "--standard given twice"},
        {{"--f1", "abc"}, false, {}, "option --f1: 'abc' is not a number"},
        {{"--ratio", "20"}, false, {}, "option --ratio: 20 is outside 0.1 to 10"},
        {{"--ratio", "0"}, false, {}, "option --ratio: 0 is outside"},
        {{"--f2", "21000"}, false, {}, "option --f2: 21000 is outside 10 to 20000 Hz"},
        {{"--f1", "5"}, false, {}, "option --f1: 5 is outside 10 to 20000 Hz"},
        {{"--f2", "30000", "--rate", "96000", "--f1", "50000"}, false, {}, "option --f1: 50000 is outside"},
        {{"--f1", "8000"}, false, {}, "option --f1: 8000 Hz is not below --f2 7000 Hz"},
        // The products: f2 - 3 f1 below 0 Hz, 2 f2 - f1 above half the rate,
        // f2 - 3 f1 on f1 itself, a tone within the lowest bins.
        {{"--f1", "2500"},
         false,
         {},
         "with 2500 and 7000 Hz (smpte), an intermodulation product lies at or below 0 Hz or at or above half the "
         "rate (f2-3f1 at -500 Hz)"},
        {{"--standard", "ccif", "--f1", "15000", "--f2", "19000", "--rate", "44100"},
         false,
         {},
         "at 44100 Hz (ccif), an intermodulation product lies at or below 0 Hz or at or above half the rate "
         "(2f2-f1 at 23000 Hz)"},
        {{"--f1", "1750"}, false, {}, "lie too close together to be told apart (f1 at 1750 Hz and f2-3f1 at 1750 Hz)"},
        {{"--f1", "10"}, false, {}, "a tone lies too near 0 Hz or at or above half the rate (f1 at 10 Hz)"},
        {{"--frequency", "1000"}, false, {}, "option --frequency goes with --measure-distortion"},
    };
    for (const ImdCase& c : cases) {
        std::vector<std::string> args = {"--measure-imd", "out.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : args)
            shown += "[" + a + "] ";
        // The rows share the same assertions, so a failure is told apart only by this trace; the
        // brackets keep the arguments' boundaries visible.
        SCOPED_TRACE(shown);
        const CommandLine cl = CommandLine::Parse(args);
        if (!c.accepted) {
            // A wrong action ends the whole test here, leaving the later rows unchecked, because
            // the error text means nothing without it.
            ASSERT_EQ(cl.action, CommandLine::Action::Error);
            EXPECT_NE(cl.error.find(c.text), std::string::npos) << cl.error;
            continue;
        }
        ASSERT_EQ(cl.action, CommandLine::Action::MeasureImd) << cl.error;
        EXPECT_EQ(cl.csvPath, "out.csv");
        EXPECT_EQ(cl.imd.standard, c.settings.standard);
        // Compared without a tolerance: a typed 0.1 has to arrive as the same value as the literal
        // in the table.
        EXPECT_EQ(cl.imd.f1Hz, c.settings.f1Hz);
        EXPECT_EQ(cl.imd.f2Hz, c.settings.f2Hz);
        EXPECT_EQ(cl.imd.ratio, c.settings.ratio);
        EXPECT_EQ(cl.levelDbfs, c.levelDbfs);
    }
}

// Tries each option in two wrong places, with no measurement and beside --measure-response, and
// expects a different message for each.
TEST(ImdCommandLine, ItsOptionsNeedItAndTheHelpNamesThem)
{
    // Each with a value it takes, so that only where it is given is wrong.
    const std::pair<const char*, const char*> options[] = {
        {"--standard", "ccif"}, {"--f1", "100"}, {"--f2", "8000"}, {"--ratio", "2"}};
    for (const auto& [option, value] : options) {
        const CommandLine alone = CommandLine::Parse(std::vector<std::string>{option, value});
        ASSERT_EQ(alone.action, CommandLine::Action::Error) << option;
        EXPECT_NE(alone.error.find("needs --measure-imd FILE"), std::string::npos) << alone.error;
        const CommandLine other =
            CommandLine::Parse(std::vector<std::string>{"--measure-response", "r.csv", option, value});
        ASSERT_EQ(other.action, CommandLine::Action::Error) << option;
        EXPECT_NE(other.error.find("goes with --measure-imd"), std::string::npos) << other.error;
        // Shows only that the option's name occurs somewhere in the help, not how it is described.
        EXPECT_NE(CommandLine::Usage("soundlab").find(option), std::string::npos) << option;
    }
    // Each measurement has its own file, so the pairing is all that is left to refuse.
    const CommandLine both =
        CommandLine::Parse(std::vector<std::string>{"--measure-imd", "a.csv", "--measure-distortion", "b.csv"});
    ASSERT_EQ(both.action, CommandLine::Action::Error);
    EXPECT_NE(both.error.find("cannot be given together"), std::string::npos) << both.error;
}

} // namespace
