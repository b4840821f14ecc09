// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a table: which arguments open the window, print help or
// the version, start a measurement with which values, and which are refused
// with a message that names the option at fault.
#include "app/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// One row of the first table. Rows are filled by position, so a field added or moved in the middle
// shifts the values of every longer row. The defaults are also expectations: a row that stops
// after its file name checks that parsing without further options yields exactly these numbers.
struct Case {
    std::vector<std::string> args;
    // Picks which of the fields below are compared. For Window, Help and Version nothing but the
    // action itself is checked.
    Action action;
    // For a measurement: file, frequency, level, seconds. For an error: a
    // piece of the message.
    std::string text = {};
    // Compared for a distortion measurement only. Response rows that set a later field still have
    // to write 1000 here as a filler, because positional values cannot be skipped.
    double frequencyHz = 1000;
    double levelDbfs = -6;
    // In response rows the 2 is a filler as well. It is not compared there, so such a row says
    // nothing about the duration.
    double seconds = 2;
    // For the response: band, reference and smoothing.
    double fromHz = 20;
    // The band expected when neither --from nor --to is given, which the plain "r.csv" row checks.
    double toHz = 20000;
    // False is expected both without --reference and with "--reference sweep"; "right" turns it
    // true.
    bool referenceRight = false;
    // The value expected when --smoothing is absent. The table gives 6 as an accepted step and 4
    // as a refused one.
    int smoothing = 0;
};

// The arguments as a trace shows them: "[--rate] [96000] ".
std::string Shown(const std::vector<std::string>& args)
{
    // The brackets keep the argument boundaries visible: "a b.csv" shows as one "[a b.csv]", not
    // as two arguments. An empty list gives an empty trace, which is the row that opens the window
    // without any argument.
    std::string shown;
    for (const std::string& a : args)
        shown += "[" + a + "] ";
    return shown;
}

// Each row goes through Parse on its own and is then judged by its expected action: a refusal by a
// piece of its message, a measurement by its values. A new option needs a field in the row, a
// default equal to the parser's own, and a comparison in the branch of its action, or its value
// goes unchecked.
TEST(CommandLine, ArgumentsGiveTheirActionValuesOrAMessageNamingTheOption)
{
    // The lists hold the arguments without a program name. Limits are tested from both sides: 10
    // and 20000 Hz pass while 9.99 and 20001 fail, 1.5 s passes while 1.4 fails. A band of exactly
    // one octave passes (5 to 10 Hz), 1000 to 1999 Hz does not. A following argument that begins
    // with two dashes is not taken as a value, so "--measure-distortion --seconds 3" lacks its
    // file, whereas "--level -20.5" is read as a negative number.
    const Case cases[] = {
        {{}, Action::Window},
        // The window toolkit's own options go on to it.
        {{"-platform", "xcb"}, Action::Window},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--measure-distortion", "out.csv", "--help"}, Action::Help},
        {{"--measure-distortion", "out.csv"}, Action::MeasureDistortion, "out.csv"},
        {{"--measure-distortion", "-"}, Action::MeasureDistortion, "-"},
        {{"--frequency", "440", "--measure-distortion", "a b.csv", "--level", "-20.5", "--seconds", "5"},
         Action::MeasureDistortion,
         "a b.csv",
         440,
         -20.5,
         5},
        {{"--measure-distortion=x.csv", "--frequency=20000", "--level=0", "--seconds=600"},
         Action::MeasureDistortion,
         "x.csv",
         20000,
         0,
         600},
        {{"--measure-distortion", "x.csv", "--frequency", "10", "--level", "-100", "--seconds", "1.5"},
         Action::MeasureDistortion,
         "x.csv",
         10,
         -100,
         1.5},

        {{"--bogus"}, Action::Error, "unknown option --bogus"},
        {{"--measure-distortion", "x.csv", "--freq", "440"}, Action::Error, "unknown option --freq"},
        {{"--version=2"}, Action::Error, "--version takes no value"},
        {{"--measure-distortion"}, Action::Error, "--measure-distortion needs a value"},
        {{"--measure-distortion", "--seconds", "3"}, Action::Error, "--measure-distortion needs a value"},
        {{"--measure-distortion="}, Action::Error, "--measure-distortion needs a file name"},
        {{"--measure-distortion", "a", "--measure-distortion", "b"}, Action::Error, "given twice"},
        {{"--measure-distortion", "x.csv", "--frequency"}, Action::Error, "--frequency needs a value"},
        {{"--measure-distortion", "x.csv", "--frequency", "abc"}, Action::Error, "--frequency: 'abc' is not a number"},
        {{"--measure-distortion", "x.csv", "--frequency", "440Hz"}, Action::Error, "'440Hz' is not a number"},
        {{"--measure-distortion", "x.csv", "--frequency", "nan"}, Action::Error, "'nan' is not a number"},
        {{"--measure-distortion", "x.csv", "--frequency", "9.99"}, Action::Error, "--frequency: 9.99 is outside 10"},
        {{"--measure-distortion", "x.csv", "--frequency", "20001"}, Action::Error, "to 20000 Hz"},
        {{"--measure-distortion", "x.csv", "--level", "0.1"}, Action::Error, "--level: 0.1 is outside -100 to 0"},
        {{"--measure-distortion", "x.csv", "--seconds", "1.4"}, Action::Error, "--seconds: 1.4 is outside"},
        {{"--frequency", "440"}, Action::Error, "--frequency needs --measure-distortion FILE"},
        {{"--measure-distortion", "x.csv", "stray"}, Action::Error, "unexpected argument 'stray'"},

        {{"--measure-response", "r.csv"}, Action::MeasureResponse, "r.csv"},
        {{"--measure-response=r.csv", "--reference", "right", "--from", "5", "--to=10", "--level", "-20", "--smoothing",
          "6"},
         Action::MeasureResponse,
         "r.csv",
         1000,
         -20,
         2,
         5,
         10,
         true,
         6},
        {{"--measure-response", "r.csv", "--reference", "sweep", "--from", "10000", "--to", "20000"},
         Action::MeasureResponse,
         "r.csv",
         1000,
         -6,
         2,
         10000,
         20000},
        {{"--measure-response", "r.csv", "--reference", "left"}, Action::Error, "--reference: 'left' is neither"},
        {{"--measure-response", "r.csv", "--from", "4.9"}, Action::Error, "--from: 4.9 is outside 5 to 10000 Hz"},
        {{"--measure-response", "r.csv", "--to", "20001"}, Action::Error, "--to: 20001 is outside 10 to 20000 Hz"},
        {{"--measure-response", "r.csv", "--from", "1000", "--to", "1999"}, Action::Error, "less than an octave"},
        {{"--measure-response", "r.csv", "--smoothing", "4"}, Action::Error, "--smoothing: '4' is none of"},
        {{"--measure-response", "r.csv", "--frequency", "440"},
         Action::Error,
         "--frequency goes with --measure-distortion, not with --measure-response"},
        {{"--measure-distortion", "x.csv", "--to", "440"},
         Action::Error,
         "--to goes with --measure-response, not with --measure-distortion"},
        {{"--measure-response", "r.csv", "--measure-distortion", "x.csv"}, Action::Error, "cannot be given together"},
        {{"--measure-response", "a", "--measure-response", "b"}, Action::Error, "--measure-response given twice"},
        {{"--reference", "right"}, Action::Error, "--reference needs --measure-response FILE"},
        {{"--level", "-3"}, Action::Error, "--level needs --measure-distortion FILE"},
        // Only the toolkit's own arguments open the window; anything else is
        // refused rather than ignored.
        {{"-platform", "offscreen", "-reverse", "-style=fusion", "-display", ":1"}, Action::Window},
        {{"-v"}, Action::Error, "unknown option -v"},
        {{"-platform", "xcb", "-x"}, Action::Error, "unknown option -x"},
        {{"-platform"}, Action::Error, "-platform of the window toolkit needs a value"},
        {{"stray"}, Action::Error, "unexpected argument 'stray'"},
        {{"--"}, Action::Error, "option -- is not taken"},
        {{"--measure-distortion", "x.csv", "--", "y.csv"}, Action::Error, "option -- is not taken"},
        // A value given twice is refused, as a measurement given twice is.
        {{"--measure-distortion", "x.csv", "--frequency", "440", "--frequency", "880"},
         Action::Error,
         "option --frequency given twice"},
        {{"--measure-distortion", "x.csv", "--level=-3", "--level", "-3"}, Action::Error, "option --level given twice"},
        {{"--measure-response", "r.csv", "--smoothing", "3", "--smoothing=6"},
         Action::Error,
         "option --smoothing given twice"},
        {{"--measure-response", "r.csv", "--reference", "right", "--reference", "sweep"},
         Action::Error,
         "option --reference given twice"},
    };
    for (const Case& c : cases) {
        // All rows share the assertions below, so without this trace a failure would not tell
        // which arguments caused it.
        SCOPED_TRACE(Shown(c.args));
        const CommandLine cl = CommandLine::Parse(c.args);
        // Fatal on purpose of the branches below: they choose their comparisons by the expected
        // action, which would mean nothing had another one come back. It also ends the whole test,
        // so rows after the first mismatch do not run. The parser's message is printed, which
        // explains an unexpected refusal.
        ASSERT_EQ(cl.action, c.action) << cl.error;
        if (c.action == Action::Error) {
            // Only a piece has to occur, so the wording around it may change. An empty piece would
            // be found in any message, so an error row must always give its text.
            EXPECT_NE(cl.error.find(c.text), std::string::npos) << cl.error;
        } else if (c.action == Action::MeasureDistortion) {
            EXPECT_EQ(cl.csvPath, c.text);
            // Exact equality works for the doubles because the argument's text and the literal in
            // the row, such as -20.5, denote the same value.
            EXPECT_EQ(cl.frequencyHz, c.frequencyHz);
            EXPECT_EQ(cl.levelDbfs, c.levelDbfs);
            EXPECT_EQ(cl.seconds, c.seconds);
        } else if (c.action == Action::MeasureResponse) {
            // The frequency and seconds are left out here, since the options for them belong to
            // the distortion measurement.
            EXPECT_EQ(cl.csvPath, c.text);
            EXPECT_EQ(cl.levelDbfs, c.levelDbfs);
            EXPECT_EQ(cl.fromHz, c.fromHz);
            EXPECT_EQ(cl.toHz, c.toHz);
            EXPECT_EQ(cl.referenceRight, c.referenceRight);
            EXPECT_EQ(cl.smoothing, c.smoothing);
        }
    }
}

// Where and how a measurement plays and captures: the devices by name, the
// rate, the resolution and the channel, the frequencies' bounds that follow
// the rate, and the device list, each with its refusals.
TEST(CommandLine, DeviceRateFormatAndChannelOptions)
{
    // The row for the device options, again filled by position. Its text serves error rows only;
    // other rows pass an empty string to reach the later fields, and the file name is not
    // compared.
    struct DeviceCase {
        std::vector<std::string> args;
        Action action;
        std::string text = {}; // for an error: a piece of the message
        std::string input = {}, output = {};
        unsigned rate = 48000;
        SampleFormat format = SampleFormat::S16;
        // 0 is expected for the left channel and without --channel, 1 for "right".
        int channel = 0;
        // Compared with referenceRight, which is true whenever the reference is the channel not
        // measured: "--reference right" while the left is measured, or "--reference other" while
        // the right is.
        bool referenceOther = false;
    };
    // The upper frequency limit grows with the rate. At 96000 Hz it is 0.45 x 96000 = 43200 Hz, so
    // 43201 is refused; at 192000 Hz 86400 passes; at the default 48000 Hz it is 20000. The limit
    // for --from is half of that: 39690 / 2 = 19845 at 88200 Hz. Since --frequency 30000 is
    // accepted ahead of --rate 96000, limits can be checked only once all arguments are read.
    const DeviceCase cases[] = {
        {{"--list-devices"}, Action::ListDevices},
        {{"--list-devices", "--input", "x"}, Action::Error, "--list-devices takes no other option"},
        {{"--list-devices", "--measure-distortion", "x.csv"}, Action::Error, "--list-devices takes no other option"},
        {{"--list-devices=yes"}, Action::Error, "--list-devices takes no value"},
        {{"--measure-distortion", "x.csv", "--input", "usb.in", "--output=usb.out", "--rate", "96000", "--format",
          "f32", "--channel", "right"},
         Action::MeasureDistortion,
         "",
         "usb.in",
         "usb.out",
         96000,
         SampleFormat::F32,
         1},
        {{"--measure-distortion", "x.csv", "--format", "s24", "--rate", "192000", "--frequency", "86400"},
         Action::MeasureDistortion,
         "",
         "",
         "",
         192000,
         SampleFormat::S24},
        {{"--measure-distortion", "x.csv", "--frequency", "30000", "--rate", "96000"},
         Action::MeasureDistortion,
         "",
         "",
         "",
         96000},
        {{"--measure-distortion", "x.csv", "--frequency", "30000"},
         Action::Error,
         "--frequency: 30000 is outside 10 to 20000 Hz"},
        {{"--measure-distortion", "x.csv", "--rate", "96000", "--frequency", "43201"},
         Action::Error,
         "--frequency: 43201 is outside 10 to 43200 Hz at 96000 Hz"},
        {{"--measure-response", "r.csv", "--to", "39690", "--from", "19845", "--rate", "88200"},
         Action::MeasureResponse,
         "",
         "",
         "",
         88200},
        {{"--measure-response", "r.csv", "--from", "20000", "--to", "40000"},
         Action::Error,
         "--from: 20000 is outside 5 to 10000 Hz"},
        {{"--measure-response", "r.csv", "--channel", "right", "--reference", "other"},
         Action::MeasureResponse,
         "",
         "",
         "",
         48000,
         SampleFormat::S16,
         1,
         true},
        {{"--measure-response", "r.csv", "--reference", "right"},
         Action::MeasureResponse,
         "",
         "",
         "",
         48000,
         SampleFormat::S16,
         0,
         true},
        {{"--measure-response", "r.csv", "--channel", "right", "--reference", "right"},
         Action::Error,
         "the right channel is the one measured"},
        {{"--measure-distortion", "x.csv", "--rate", "50000"}, Action::Error, "--rate: '50000' is none of 44100"},
        {{"--measure-distortion", "x.csv", "--format", "s32"}, Action::Error, "--format: 's32' is none of"},
        {{"--measure-distortion", "x.csv", "--channel", "middle"},
         Action::Error,
         "--channel: 'middle' is neither 'left' nor 'right'"},
        {{"--measure-distortion", "x.csv", "--input="}, Action::Error, "--input needs a device name"},
        {{"--measure-distortion", "x.csv", "--output", "a", "--output", "b"},
         Action::Error,
         "option --output given twice"},
        {{"--input", "usb.in"}, Action::Error, "--input needs --measure-distortion FILE"},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const CommandLine cl = CommandLine::Parse(c.args);
        ASSERT_EQ(cl.action, c.action) << cl.error;
        if (c.action == Action::Error) {
            EXPECT_NE(cl.error.find(c.text), std::string::npos) << cl.error;
            // What a refused command line leaves in the other fields is not part of the contract
            // tested here.
            continue;
        }
        // Reached by every accepted row, --list-devices included, so that action must leave the
        // device, rate, format and channel at their defaults.
        EXPECT_EQ(cl.input, c.input);
        EXPECT_EQ(cl.output, c.output);
        EXPECT_EQ(cl.rate, c.rate);
        EXPECT_EQ(cl.format, c.format);
        EXPECT_EQ(cl.channel, c.channel);
        EXPECT_EQ(cl.referenceRight, c.referenceOther);
    }
}

// The log: its file, interval and duration with their bounds, the device
// options it shares, and what of the played signal it refuses.
TEST(CommandLine, LogOptions)
{
    // The row for the log. As above, the defaults state what parsing must yield when the option is
    // absent.
    struct LogCase {
        std::vector<std::string> args;
        Action action;
        std::string text = {}; // the file, or a piece of the message
        double interval = 1;
        // 0 is what a log without --duration must report. It cannot be asked for by that option,
        // whose smallest accepted value is 0.25.
        double duration = 0;
        unsigned rate = 48000;
        int channel = 0;
    };
    // Both ends of each range are accepted: 0.25 and 60 s for the interval, 0.25 and 2592000 s (30
    // x 86400) for the duration. The duration must also cover one interval: 0.25 with 0.25 passes,
    // 1 with an interval of 2 does not, although each is within its own range.
    const LogCase cases[] = {
        {{"--log", "log.csv"}, Action::Log, "log.csv"},
        {{"--log=-", "--interval", "0.25", "--duration", "0.25"}, Action::Log, "-", 0.25, 0.25},
        {{"--interval=60", "--log", "a.csv", "--duration", "2592000", "--input", "usb.in", "--rate", "96000",
          "--format", "f32", "--channel", "right"},
         Action::Log,
         "a.csv",
         60,
         2592000,
         96000,
         1},
        {{"--log"}, Action::Error, "--log needs a value"},
        {{"--log="}, Action::Error, "--log needs a file name"},
        {{"--log", "a", "--log", "b"}, Action::Error, "--log given twice"},
        {{"--log", "a", "--measure-distortion", "b"}, Action::Error, "cannot be given together"},
        {{"--log", "a", "--interval", "0.2"}, Action::Error, "--interval: 0.2 is outside 0.25 to 60 s"},
        {{"--log", "a", "--interval", "61"}, Action::Error, "--interval: 61 is outside 0.25 to 60 s"},
        {{"--log", "a", "--interval", "x"}, Action::Error, "--interval: 'x' is not a number"},
        {{"--log", "a", "--duration", "0.1"}, Action::Error, "--duration: 0.1 is outside 0.25"},
        {{"--log", "a", "--duration", "2592001"}, Action::Error, "--duration: 2592001 is outside"},
        {{"--log", "a", "--interval", "2", "--duration", "1"}, Action::Error, "shorter than one --interval of 2 s"},
        {{"--interval", "1"}, Action::Error, "--interval needs --log FILE"},
        {{"--log", "a", "--level", "-3"}, Action::Error, "--level does not go with --log"},
        {{"--log", "a", "--output", "usb.out"}, Action::Error, "--output does not go with --log"},
        {{"--log", "a", "--frequency", "440"}, Action::Error, "--frequency goes with --measure-distortion"},
        {{"--measure-distortion", "a", "--interval", "1"}, Action::Error, "--interval goes with --log"},
        {{"--log", "a", "--interval", "1", "--interval", "2"}, Action::Error, "--interval given twice"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const CommandLine cl = CommandLine::Parse(c.args);
        ASSERT_EQ(cl.action, c.action) << cl.error;
        if (c.action == Action::Error) {
            EXPECT_NE(cl.error.find(c.text), std::string::npos) << cl.error;
            continue;
        }
        // A lone "-" must come through unchanged as the file, also when joined by an equals sign.
        EXPECT_EQ(cl.csvPath, c.text);
        EXPECT_EQ(cl.intervalSeconds, c.interval);
        EXPECT_EQ(cl.durationSeconds, c.duration);
        // Of the shared device options only the rate and channel are compared here; for --input
        // and --format the long row shows just that a log accepts them.
        EXPECT_EQ(cl.rate, c.rate);
        EXPECT_EQ(cl.channel, c.channel);
    }
}

} // namespace
