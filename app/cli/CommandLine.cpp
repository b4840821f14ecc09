// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandLine.h"

#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

CommandLine Error(std::string message)
{
    CommandLine cl;
    cl.action = CommandLine::Action::Error;
    cl.error = std::move(message);
    return cl;
}

struct NumberOption {
    const char* name;
    double CommandLine::*value;
    double min;
    double max;
    const char* unit;
};

const NumberOption kNumberOptions[] = {
    {"--frequency", &CommandLine::frequencyHz, CommandLine::kMinFrequencyHz, CommandLine::kMaxFrequencyHz, " Hz"},
    {"--level", &CommandLine::levelDbfs, CommandLine::kMinLevelDbfs, CommandLine::kMaxLevelDbfs, " dBFS"},
    {"--seconds", &CommandLine::seconds, CommandLine::kMinSeconds, CommandLine::kMaxSeconds, " s"},
    {"--from", &CommandLine::fromHz, CommandLine::kMinFromHz, CommandLine::kMaxToHz / 2, " Hz"},
    {"--to", &CommandLine::toHz, CommandLine::kMinFromHz * 2, CommandLine::kMaxToHz, " Hz"},
};

// The measurements, and the options only one of them takes (--level goes
// with both).
struct Measurement {
    const char* option;
    CommandLine::Action action;
    std::vector<std::string> ownOptions;
};

const Measurement kMeasurements[] = {
    {"--measure-distortion", CommandLine::Action::MeasureDistortion, {"--frequency", "--seconds"}},
    {"--measure-response", CommandLine::Action::MeasureResponse, {"--from", "--to", "--reference", "--smoothing"}},
};

// What the arguments have said so far, one argument at a time; the first
// fault ends it.
struct ArgumentParse {
    CommandLine cl;
    bool help = false, version = false;
    const Measurement* measure = nullptr;
    std::vector<std::string> measureOptions; // given, for the checks at the end
    std::string toolkitArgument;             // the first one, for the message
    std::string error;                       // the fault, once Take has said false

    // Takes args[i] (and its value, moving i on when that is the next
    // argument); false on a fault.
    bool Take(const std::vector<std::string>& args, size_t& i);
    CommandLine Finish() const;

  private:
    bool Fault(std::string message)
    {
        error = std::move(message);
        return false;
    }
    bool TakeOther(const std::vector<std::string>& args, size_t& i);
    bool TakeMeasurement(const Measurement& measurement, const std::string& value);
    bool TakeValue(const std::string& name, const std::string& value);
};

// The window toolkit's own arguments, which the window takes (and the
// measurements refuse): those that take the next argument as their value,
// those that stand alone, and those written "-name=value".
const char* const kToolkitWithValue[] = {"-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
                                         "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
                                         "-display",         "-geometry",           "-style",         "-stylesheet"};
const char* const kToolkitFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
const char* const kToolkitWithEquals[] = {"-style=", "-stylesheet=", "-qmljsdebugger=", "-dialogs=", "-fontengine="};

// How many arguments from `arg` on belong to the toolkit: 0 when it is none
// of its own.
size_t ToolkitArguments(const std::string& arg)
{
    for (const char* name : kToolkitWithValue)
        if (arg == name)
            return 2;
    for (const char* name : kToolkitFlags)
        if (arg == name)
            return 1;
    for (const char* prefix : kToolkitWithEquals)
        if (arg.rfind(prefix, 0) == 0)
            return 1;
    return 0;
}

const Measurement* MeasurementNamed(const std::string& name)
{
    for (const Measurement& m : kMeasurements)
        if (name == m.option)
            return &m;
    return nullptr;
}

bool TakesValue(const std::string& name)
{
    bool takesValue = MeasurementNamed(name) != nullptr || name == "--reference" || name == "--smoothing";
    for (const NumberOption& option : kNumberOptions)
        takesValue = takesValue || name == option.name;
    return takesValue;
}

// The measurement that has `option` among its own, or nullptr.
const Measurement* OwnerOf(const std::string& option)
{
    for (const Measurement& m : kMeasurements)
        if (std::find(m.ownOptions.begin(), m.ownOptions.end(), option) != m.ownOptions.end())
            return &m;
    return nullptr;
}

bool ArgumentParse::Take(const std::vector<std::string>& args, size_t& i)
{
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
        help = true;
        return true;
    }
    if (arg == "--version") {
        version = true;
        return true;
    }
    if (arg.rfind("--", 0) != 0 || arg == "--")
        return TakeOther(args, i);
    // --name or --name=value
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (!TakesValue(name)) {
        if (eq != std::string::npos && (name == "--help" || name == "--version"))
            return Fault("option " + name + " takes no value");
        return Fault("unknown option " + name);
    }
    std::string value;
    if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
    } else {
        // "--measure-distortion --seconds 3" forgot the file name.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            return Fault("option " + name + " needs a value");
        value = args[++i];
    }
    if (const Measurement* measurement = MeasurementNamed(name))
        return TakeMeasurement(*measurement, value);
    // Given twice, one of the values would be dropped unseen.
    if (std::find(measureOptions.begin(), measureOptions.end(), name) != measureOptions.end())
        return Fault("option " + name + " given twice");
    measureOptions.push_back(name);
    return TakeValue(name, value);
}

// An argument that is no option of ours: the window toolkit's (with its
// value), else refused, so that a mistyped option never just opens the
// window.
bool ArgumentParse::TakeOther(const std::vector<std::string>& args, size_t& i)
{
    const std::string& arg = args[i];
    if (arg == "--")
        return Fault("option -- is not taken: every argument is an option or its value");
    const size_t taken = ToolkitArguments(arg);
    if (taken == 0) {
        if (arg.size() > 1 && arg[0] == '-')
            return Fault("unknown option " + arg);
        return Fault("unexpected argument '" + arg + "'");
    }
    if (i + taken > args.size())
        return Fault("option " + arg + " of the window toolkit needs a value");
    if (toolkitArgument.empty())
        toolkitArgument = arg;
    i += taken - 1;
    return true;
}

bool ArgumentParse::TakeMeasurement(const Measurement& measurement, const std::string& value)
{
    const std::string name = measurement.option;
    if (measure == &measurement)
        return Fault("option " + name + " given twice");
    if (measure != nullptr)
        return Fault("options " + std::string(measure->option) + " and " + name + " cannot be given together");
    if (value.empty())
        return Fault("option " + name + " needs a file name");
    measure = &measurement;
    cl.csvPath = value;
    return true;
}

bool ArgumentParse::TakeValue(const std::string& name, const std::string& value)
{
    if (name == "--reference") {
        if (value != "right" && value != "sweep")
            return Fault("option --reference: '" + value + "' is neither 'right' nor 'sweep'");
        cl.referenceRight = value == "right";
        return true;
    }
    if (name == "--smoothing") {
        double number = 0;
        if (!ParseNumber(value, number) || (number != 0 && number != 3 && number != 6 && number != 12))
            return Fault("option --smoothing: '" + value + "' is none of 0, 3, 6 and 12");
        cl.smoothing = static_cast<int>(number);
        return true;
    }
    for (const NumberOption& option : kNumberOptions) {
        if (name != option.name)
            continue;
        double number = 0;
        if (!ParseNumber(value, number))
            return Fault("option " + name + ": '" + value + "' is not a number");
        if (number < option.min || number > option.max)
            return Fault("option " + name + ": " + value + " is outside " + Number(option.min) + " to " +
                         Number(option.max) + option.unit);
        cl.*option.value = number;
    }
    return true;
}

CommandLine ArgumentParse::Finish() const
{
    CommandLine result = cl;
    if (help || version) {
        result.action = help ? CommandLine::Action::Help : CommandLine::Action::Version;
        return result;
    }
    if (measure == nullptr) {
        if (measureOptions.empty())
            return result;
        const std::string& first = measureOptions.front();
        const Measurement* owner = OwnerOf(first);
        return Error("option " + first + " needs " + (owner != nullptr ? owner->option : kMeasurements[0].option) +
                     " FILE");
    }
    for (const std::string& option : measureOptions) {
        const Measurement* owner = OwnerOf(option);
        if (owner != nullptr && owner != measure)
            return Error("option " + option + " goes with " + owner->option + ", not with " + measure->option);
    }
    if (!toolkitArgument.empty())
        return Error("unexpected argument '" + toolkitArgument + "' with " + measure->option);
    if (cl.toHz < 2 * cl.fromHz)
        return Error("option --to: " + Number(cl.toHz) + " Hz is less than an octave above --from " +
                     Number(cl.fromHz) + " Hz");
    result.action = measure->action;
    return result;
}

} // namespace

CommandLine CommandLine::Parse(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Parse(args);
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args)
{
    ArgumentParse parse;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!parse.Take(args, i))
            return Error(parse.error);
    }
    return parse.Finish();
}

std::string CommandLine::Usage(const std::string& program)
{
    return "Usage: " + program + " [OPTION]...\n" +
           "A sound-card laboratory: sine generator, oscilloscope and spectrum analyser.\n"
           "Without options it opens its window. The window toolkit's own arguments\n"
           "(such as -platform xcb) are passed to it; any other argument is refused.\n"
           "\n"
           "  --measure-distortion FILE  play a test tone on the default output (both\n"
           "                             channels), capture the default input, analyse\n"
           "                             its left channel and write the tone's\n"
           "                             distortion to FILE as CSV (\"quantity,value\"\n"
           "                             rows under a header line); FILE \"-\" is\n"
           "                             standard output. No display is needed.\n"
           "  --frequency HZ             test tone frequency, 10 to 20000 (default 1000)\n"
           "  --level DBFS               test tone level, -100 to 0 dBFS, where a\n"
           "                             full-scale sine is 0 dBFS (default -6)\n"
           "  --seconds S                how long to measure once the input has\n"
           "                             settled, 1.5 to 600 (default 2)\n"
           "  --measure-response FILE    play a 2 s sine sweep on the default output\n"
           "                             (both channels), capture the default input\n"
           "                             and write the frequency response of its left\n"
           "                             channel to FILE as CSV: frequency_hz,\n"
           "                             magnitude_db, phase_deg, h2_db, h3_db at\n"
           "                             1/48-octave steps (the harmonics relative to\n"
           "                             the fundamental, empty above --to). Prints the\n"
           "                             latency and the signal-to-noise ratio.\n"
           "  --reference right          measure the left input against the right one\n"
           "                             (wire the output straight to it): the card's\n"
           "                             own response and latency cancel. By default\n"
           "                             the left input is measured against the sweep\n"
           "                             and the latency is taken out of the phase.\n"
           "  --from HZ, --to HZ         the band, 5 to 20000, at least an octave\n"
           "                             (default 20 to 20000)\n"
           "  --smoothing N              average over 1/N octave: 0 (none), 3, 6, 12\n"
           "  --level DBFS               also the sweep's level (default -6)\n"
           "  -h, --help                 show this help and exit\n"
           "      --version              show the version and exit\n"
           "\n"
           "The measurement captures 16-bit stereo at 48000 Hz. Levels in volts are\n"
           "written when the input is calibrated at that rate (the settings' section\n"
           "\"calibration\", entry \"input_48000\").\n"
           "\n"
           "Exit status:\n"
           "  0  the measurement succeeded and FILE was written\n"
           "  2  bad usage: an unknown option, a missing or bad value\n"
           "  3  no sound server or device, or the audio stopped or kept dropping out\n"
           "  4  no tone or sweep came back (nothing connected?), it came back too\n"
           "     late, too weak (a tone under 10 dB above the noise) or broken in\n"
           "     every capture, or the input overloaded\n"
           "  5  FILE cannot be written\n";
}
