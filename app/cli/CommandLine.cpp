// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandLine.h"

#include "analysis/ThdSweepPlan.h"
#include "app/cli/GenerateOptions.h"
#include "app/cli/ImdOptions.h"
#include "app/cli/OctaveOptions.h"
#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Turns command-line arguments into one CommandLine value, or into an Error value with a message
// for the user. Parse feeds the arguments one by one to ArgumentParse::Take, which checks what can
// be judged alone and stores it; Finish then applies the rules that need the whole line, such as
// bounds that depend on --rate. Two tables drive the work: kNumberOptions says where a number is
// stored and its range, kMeasurements which options belong to which measurement. The action is set
// only by Finish, so Take must have seen each argument first.
std::string Number(double value)
{
    char text[32];
    // Six significant digits without trailing zeros: 43200.0 reads "43200", 0.25 stays "0.25", and
    // 1e6 becomes "1e+06". The longest such text is well under the buffer's 32 bytes.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

CommandLine Error(std::string message)
{
    // Starts from a fresh value, so nothing parsed before the fault reaches the caller, only the
    // defaults and the message.
    CommandLine cl;
    cl.action = CommandLine::Action::Error;
    cl.error = std::move(message);
    return cl;
}

// One row is enough for a new numeric option: TakesValue, TakeValue and Finish all walk the table.
// An option that does not go with every measurement must also be named in the ownOptions of those
// it goes with.
struct NumberOption {
    const char* name;
    // A pointer to member, so that one loop can store into and read back whichever field the row
    // names.
    double CommandLine::*value;
    double min;
    double max; // for a frequency, 0: see rateShare
    const char* unit;
    // A frequency's highest value is this share of the highest at the rate
    // (CommandLine::MaxFrequencyHz), checked once the rate is known.
    double rateShare = 0;
};

// A last column above 0 marks a frequency, whose upper bound is worked out in Finish. The lowest
// --to is twice the lowest --from (10 Hz against 5 Hz), since the band must span an octave.
const NumberOption kNumberOptions[] = {
    {"--frequency", &CommandLine::frequencyHz, CommandLine::kMinFrequencyHz, 0, " Hz", 1},
    {"--level", &CommandLine::levelDbfs, CommandLine::kMinLevelDbfs, CommandLine::kMaxLevelDbfs, " dBFS"},
    {"--seconds", &CommandLine::seconds, CommandLine::kMinSeconds, CommandLine::kMaxSeconds, " s"},
    {"--from", &CommandLine::fromHz, CommandLine::kMinFromHz, 0, " Hz", 0.5},
    {"--to", &CommandLine::toHz, CommandLine::kMinFromHz * 2, 0, " Hz", 1},
    // The impedance measurement's.
    {"--reference-ohms", &CommandLine::referenceOhms, CommandLine::kMinReferenceOhms, CommandLine::kMaxReferenceOhms,
     " ohm"},
    // The log.
    {"--interval", &CommandLine::intervalSeconds, CommandLine::kMinIntervalSeconds, CommandLine::kMaxIntervalSeconds,
     " s"},
    {"--duration", &CommandLine::durationSeconds, CommandLine::kMinIntervalSeconds, CommandLine::kMaxDurationSeconds,
     " s"},
    // The distortion sweeps.
    {"--from-level", &CommandLine::fromLevelDbfs, CommandLine::kMinLevelDbfs, CommandLine::kMaxLevelDbfs, " dBFS"},
    {"--to-level", &CommandLine::toLevelDbfs, CommandLine::kMinLevelDbfs, CommandLine::kMaxLevelDbfs, " dBFS"},
    {"--step", &CommandLine::stepDb, CommandLine::kMinStepDb, CommandLine::kMaxStepDb, " dB"},
    {"--load-ohms", &CommandLine::loadOhms, CommandLine::kMinLoadOhms, CommandLine::kMaxLoadOhms, " ohm"},
};

// The measurements, and the options only one of them takes (--level goes
// with both).
struct Measurement {
    const char* option;
    CommandLine::Action action;
    // The same name may stand in several rows, as --frequency does in three. An option in no row,
    // such as --level or --rate, is not refused by the ownership check in Finish.
    std::vector<std::string> ownOptions;
};

// The order matters to the messages: OwnerOf returns the first row holding an option, and row 0 is
// suggested for an option that has no owner. --frequency alone therefore asks for
// --measure-distortion.
const Measurement kMeasurements[] = {
    {"--measure-distortion", CommandLine::Action::MeasureDistortion, {"--frequency", "--seconds"}},
    {"--measure-response", CommandLine::Action::MeasureResponse, {"--from", "--to", "--reference", "--smoothing"}},
    {"--measure-impedance", CommandLine::Action::MeasureImpedance, {"--reference-ohms", "--calibrate"}},
    {"--log", CommandLine::Action::Log, {"--interval", "--duration"}},
    {"--measure-imd", CommandLine::Action::MeasureImd, {"--standard", "--f1", "--f2", "--ratio"}},
    {"--generate", CommandLine::Action::Generate, {"--frequency", "--duration", "--phase", "--duty", "--offset"}},
    // The distortion sweeps: the band of --measure-response, the frequency of
    // --measure-distortion.
    {"--measure-thd-sweep", CommandLine::Action::MeasureThdSweep, {"--from", "--to", "--steps-per-octave"}},
    {"--measure-thd-level",
     CommandLine::Action::MeasureThdLevel,
     {"--frequency", "--from-level", "--to-level", "--step", "--load-ohms"}},
    // Octave bands: the log's --duration.
    {"--measure-octave",
     CommandLine::Action::MeasureOctave,
     {"--bands-per-octave", "--weighting", "--duration", "--mic-calibration"}},
};

// The log plays nothing: the options of what is played do not go with it.
std::string LogFault(const std::vector<std::string>& given, const CommandLine& cl)
{
    for (const std::string& option : given)
        if (option == "--level" || option == "--output")
            return "option " + option + " does not go with --log, which plays nothing and only captures";
    // A duration of 0 means no limit and must pass. The default interval of 1 s counts too:
    // --duration 0.5 without --interval is refused, because not even one row would be due.
    const bool shorter = cl.durationSeconds > 0 && cl.durationSeconds < cl.intervalSeconds;
    if (shorter)
        return "option --duration: " + Number(cl.durationSeconds) + " s is shorter than one --interval of " +
               Number(cl.intervalSeconds) + " s";
    return std::string();
}

// What the arguments have said so far, one argument at a time; the first
// fault ends it.
struct ArgumentParse {
    CommandLine cl;
    bool help = false, version = false, listDevices = false;
    const Measurement* measure = nullptr;
    // Holds the names in the order given, without the measurement's own option, which Take hands
    // to TakeMeasurement before recording. Device options and --level are in it as well.
    std::vector<std::string> measureOptions; // given, for the checks at the end
    std::string toolkitArgument;             // the first one, for the message
    std::string error;                       // the fault, once Take has said false
    bool referenceNamedRight = false;        // --reference right, not other

    // Takes args[i] (and its value, moving i on when that is the next
    // argument); false on a fault.
    bool Take(const std::vector<std::string>& args, size_t& i);
    CommandLine Finish() const;

  private:
    // Returns false so that a caller can record the message and leave in one statement.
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
    // The exact names are tried before the prefixes: "-style" takes the next argument and counts
    // 2, while "-style=fusion" equals no name here and counts 1 through the "-style=" prefix.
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

// The result points into the static table, so it stays valid, and TakeMeasurement can tell
// measurements apart by comparing addresses.
const Measurement* MeasurementNamed(const std::string& name)
{
    for (const Measurement& m : kMeasurements)
        if (name == m.option)
            return &m;
    return nullptr;
}

// Options with a value of their own that every measurement takes.
const char* const kDeviceOptions[] = {"--input", "--output", "--rate", "--format", "--channel"};

// Decides which names Take accepts in the form with a value. A name listed here also needs a
// branch or table row behind TakeValue, which otherwise returns true at its end without storing
// anything.
bool TakesValue(const std::string& name)
{
    bool takesValue = MeasurementNamed(name) != nullptr || name == "--reference" || name == "--smoothing" ||
                      name == "--calibrate" || ImdOptions::IsOption(name) || GenerateOptions::IsOption(name) ||
                      name == "--steps-per-octave" || OctaveOptions::IsOption(name);
    for (const char* option : kDeviceOptions)
        takesValue = takesValue || name == option;
    for (const NumberOption& option : kNumberOptions)
        takesValue = takesValue || name == option.name;
    return takesValue;
}

// Whether `option` is one of the measurement's own.
bool Owns(const Measurement& m, const std::string& option)
{
    return std::find(m.ownOptions.begin(), m.ownOptions.end(), option) != m.ownOptions.end();
}

// The first measurement that has `option` among its own, or nullptr.
const Measurement* OwnerOf(const std::string& option)
{
    for (const Measurement& m : kMeasurements)
        if (Owns(m, option))
            return &m;
    return nullptr;
}

// Leaves i on the last argument it used, and the loop in Parse steps past that one.
bool ArgumentParse::Take(const std::vector<std::string>& args, size_t& i)
{
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
        // Parsing goes on after a flag, so a fault in a later argument still wins: "--help
        // --nonsense" ends in an error, not in the help text.
        help = true;
        return true;
    }
    if (arg == "--version") {
        version = true;
        return true;
    }
    if (arg == "--list-devices") {
        listDevices = true;
        return true;
    }
    if (arg.rfind("--", 0) != 0 || arg == "--")
        return TakeOther(args, i);
    // --name or --name=value
    const size_t eq = arg.find('=');
    // Without '=' eq is npos and substr yields the whole argument. Only the first '=' splits, so
    // "--input=a=b" names the device "a=b".
    const std::string name = arg.substr(0, eq);
    if (!TakesValue(name)) {
        // The flags were compared whole above, so "--help=x" missed them and arrives here. It gets
        // a message of its own instead of being called unknown.
        if (eq != std::string::npos && (name == "--help" || name == "--version" || name == "--list-devices"))
            return Fault("option " + name + " takes no value");
        return Fault("unknown option " + name);
    }
    std::string value;
    if (eq != std::string::npos) {
        // This form takes the text as it stands, even when it is empty or begins with "--"; as a
        // separate argument such a text beginning with "--" would be refused below.
        value = arg.substr(eq + 1);
    } else {
        // "--measure-distortion --seconds 3" forgot the file name.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            return Fault("option " + name + " needs a value");
        // A single dash is let through as a value, which is what makes "--level -6" work and "-"
        // usable for standard output.
        value = args[++i];
    }
    if (const Measurement* measurement = MeasurementNamed(name))
        return TakeMeasurement(*measurement, value);
    // Given twice, one of the values would be dropped unseen.
    if (std::find(measureOptions.begin(), measureOptions.end(), name) != measureOptions.end())
        return Fault("option " + name + " given twice");
    // Recorded for Finish, which checks ownership by name and builds its message from the first
    // entry when no measurement was given.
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
        // A lone "-" or an empty argument is reported as an unexpected argument, anything longer
        // with a leading dash as an unknown option.
        if (arg.size() > 1 && arg[0] == '-')
            return Fault("unknown option " + arg);
        return Fault("unexpected argument '" + arg + "'");
    }
    // The count includes the argument itself. For "-platform" as the last of 3 arguments, i is 2
    // and 2 + 2 exceeds 3, so its value is absent.
    if (i + taken > args.size())
        return Fault("option " + arg + " of the window toolkit needs a value");
    if (toolkitArgument.empty())
        toolkitArgument = arg;
    // Moves to the toolkit option's value, if it has one; the value itself is not examined.
    i += taken - 1;
    return true;
}

bool ArgumentParse::TakeMeasurement(const Measurement& measurement, const std::string& value)
{
    const std::string name = measurement.option;
    // The same measurement twice gets its own wording, since the message below would name one
    // option as conflicting with itself.
    if (measure == &measurement)
        return Fault("option " + name + " given twice");
    if (measure != nullptr)
        return Fault("options " + std::string(measure->option) + " and " + name + " cannot be given together");
    if (value.empty())
        return Fault("option " + name +
                     (measurement.action == CommandLine::Action::Generate ? " needs a shape" : " needs a file name"));
    measure = &measurement;
    // For --generate this field holds the shape's text rather than a path.
    cl.csvPath = value;
    return true;
}

bool ArgumentParse::TakeValue(const std::string& name, const std::string& value)
{
    if (ImdOptions::IsOption(name)) {
        std::string fault = ImdOptions::Take(cl, name, value);
        // An empty fault means the value was taken and gives true; otherwise Fault stores the text
        // and gives false.
        return fault.empty() || Fault(std::move(fault));
    }
    if (GenerateOptions::IsOption(name)) {
        std::string fault = GenerateOptions::Take(cl, name, value);
        return fault.empty() || Fault(std::move(fault));
    }
    if (OctaveOptions::IsOption(name)) {
        std::string fault = OctaveOptions::Take(cl, name, value);
        return fault.empty() || Fault(std::move(fault));
    }
    if (name == "--reference") {
        // "right" is the other channel of the left one measured by default;
        // Finish checks it against --channel.
        if (value != "right" && value != "other" && value != "sweep")
            return Fault("option --reference: '" + value +
                         "' is neither 'sweep' nor the other channel ('other', or 'right' with the left one measured)");
        // Both "other" and "right" select the other channel as the reference. Which of the two
        // words was used is kept apart, because --channel may still follow.
        cl.referenceRight = value != "sweep";
        referenceNamedRight = value == "right";
        return true;
    }
    if (name == "--input" || name == "--output") {
        if (value.empty())
            return Fault("option " + name + " needs a device name (--list-devices lists them)");
        (name == "--input" ? cl.input : cl.output) = value;
        return true;
    }
    if (name == "--rate") {
        double number = 0;
        // The number is compared before it is cast, so 48000.5 is refused instead of being cut to
        // 48000.
        const bool listed = ParseNumber(value, number) &&
                            std::find(std::begin(CommandLine::kRates), std::end(CommandLine::kRates), number) !=
                                std::end(CommandLine::kRates);
        if (!listed)
            return Fault("option --rate: '" + value + "' is none of 44100, 48000, 88200, 96000, 176400 and 192000");
        cl.rate = static_cast<unsigned>(number);
        return true;
    }
    if (name == "--format") {
        const std::optional<SampleFormat> format = SampleFormatFromName(value);
        if (!format)
            return Fault("option --format: '" + value + "' is none of 's16', 's24' and 'f32'");
        cl.format = *format;
        return true;
    }
    if (name == "--channel") {
        if (value != "left" && value != "right")
            return Fault("option --channel: '" + value + "' is neither 'left' nor 'right'");
        cl.channel = value == "right" ? 1 : 0;
        return true;
    }
    if (name == "--calibrate") {
        if (value != "joined" && value != "short")
            return Fault("option --calibrate: '" + value + "' is neither 'joined' nor 'short'");
        cl.impedanceCalibration =
            value == "joined" ? CommandLine::ImpedanceCalibration::Joined : CommandLine::ImpedanceCalibration::Short;
        return true;
    }
    // The distortion sweeps.
    if (name == "--steps-per-octave") {
        double number = 0;
        // Compared as a double first: 3.5 is refused, not truncated to 3.
        if (!ParseNumber(value, number) || (number != 3 && number != 6 && number != 12))
            return Fault("option --steps-per-octave: '" + value + "' is none of 3, 6 and 12");
        cl.stepsPerOctave = static_cast<int>(number);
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
        // A frequency's bounds depend on --rate: Finish checks them.
        if (option.rateShare == 0 && (number < option.min || number > option.max))
            return Fault("option " + name + ": " + value + " is outside " + Number(option.min) + " to " +
                         Number(option.max) + option.unit);
        // A frequency is stored here unchecked, so that "--frequency 30000 --rate 96000" works in
        // either order.
        cl.*option.value = number;
    }
    return true;
}

// The distortion sweeps: what is wrong with a level sweep's levels, or
// nothing.
std::string ThdLevelFault(const CommandLine& cl, CommandLine::Action action)
{
    // Other measurements never fail on these fields, so Finish can call this for any of them.
    if (action != CommandLine::Action::MeasureThdLevel)
        return {};
    // The defaults take part: --to-level -70 alone is refused, because the sweep starts at -60
    // dBFS. Equal levels pass.
    if (cl.toLevelDbfs < cl.fromLevelDbfs)
        return "option --to-level: " + Number(cl.toLevelDbfs) + " dBFS is below --from-level " +
               Number(cl.fromLevelDbfs) + " dBFS";
    if (ThdSweepPlan::LevelCount(cl.fromLevelDbfs, cl.toLevelDbfs, cl.stepDb) > ThdSweepPlan::kMaxSteps)
        return "option --step: " + Number(cl.stepDb) + " dB from " + Number(cl.fromLevelDbfs) + " to " +
               Number(cl.toLevelDbfs) + " dBFS makes more than " + Number(ThdSweepPlan::kMaxSteps) + " steps";
    return {};
}

// Judges the line as a whole once Take has accepted every argument. The checks read cl, while the
// option helpers may still change the copy in result, which is what gets returned.
CommandLine ArgumentParse::Finish() const
{
    CommandLine result = cl;
    // Help and version are answered before any other rule, so they win over --list-devices and
    // over incomplete measurement options; help wins over version.
    if (help || version) {
        result.action = help ? CommandLine::Action::Help : CommandLine::Action::Version;
        return result;
    }
    if (listDevices) {
        if (measure != nullptr || !measureOptions.empty() || !toolkitArgument.empty())
            return Error("option --list-devices takes no other option");
        result.action = CommandLine::Action::ListDevices;
        return result;
    }
    if (measure == nullptr) {
        // With neither a measurement nor its options, the action is still Window. Toolkit
        // arguments are allowed in this case.
        if (measureOptions.empty())
            return result;
        const std::string& first = measureOptions.front();
        const Measurement* owner = OwnerOf(first);
        const bool generates = owner != nullptr && owner->action == CommandLine::Action::Generate;
        return Error("option " + first + " needs " + (owner != nullptr ? owner->option : kMeasurements[0].option) +
                     (generates ? " SHAPE" : " FILE"));
    }
    for (const std::string& option : measureOptions) {
        const Measurement* owner = OwnerOf(option);
        // Having an owner is not enough for a refusal: --duration is first found under --log but
        // is also in the lists of --generate and --measure-octave.
        if (owner != nullptr && !Owns(*measure, option))
            return Error("option " + option + " goes with " + owner->option + ", not with " + measure->option);
    }
    if (!toolkitArgument.empty())
        return Error("unexpected argument '" + toolkitArgument + "' with " + measure->option);
    // The bounds of the frequencies at the rate chosen.
    const bool generates = measure->action == CommandLine::Action::Generate;
    for (const NumberOption& option : kNumberOptions) {
        // The generator's frequency has its own bounds (GenerateOptions).
        if (option.rateShare == 0 || (generates && option.value == &CommandLine::frequencyHz))
            continue;
        // At 96000 Hz the limit is 43200 Hz, so --to may reach 43200 and --from 21600. Options
        // that were not given are checked through their defaults, which lie within the bounds at
        // each rate in kRates.
        const double max = option.rateShare * CommandLine::MaxFrequencyHz(cl.rate);
        if (cl.*option.value < option.min || cl.*option.value > max)
            return Error("option " + std::string(option.name) + ": " + Number(cl.*option.value) + " is outside " +
                         Number(option.min) + " to " + Number(max) + option.unit +
                         (cl.rate == 48000 ? "" : " at " + Number(cl.rate) + " Hz"));
    }
    // With the right channel measured, "right" would make it its own reference; "other" then means
    // the left one.
    if (referenceNamedRight && cl.channel == 1)
        return Error("option --reference: the right channel is the one measured (--channel right); the reference "
                     "is then the other one, --reference other");
    // Runs for each measurement, as the default band of 20 to 20000 Hz passes. --from 300 --to 500
    // fails, since 500 is below 600; --from 12000 at 96000 Hz needs a --to of at least 24000.
    if (cl.toHz < 2 * cl.fromHz)
        return Error("option --to: " + Number(cl.toHz) + " Hz is less than an octave above --from " +
                     Number(cl.fromHz) + " Hz");
    if (measure->action == CommandLine::Action::MeasureImpedance) {
        // The wiring fixes the channels: the left input reads the source,
        // the right one the device.
        if (std::find(measureOptions.begin(), measureOptions.end(), "--channel") != measureOptions.end())
            return Error("option --channel does not go with --measure-impedance: the left input reads the output's "
                         "side of the reference resistor, the right input the device");
        // 0 can only mean not given, as the option accepts nothing below 1 ohm. Only the "joined"
        // calibration goes without the value.
        if (cl.referenceOhms == 0 && cl.impedanceCalibration != CommandLine::ImpedanceCalibration::Joined)
            return Error("option --measure-impedance needs --reference-ohms R, the reference resistor's value");
    }
    if (measure->action == CommandLine::Action::Log)
        if (const std::string fault = LogFault(measureOptions, cl); !fault.empty())
            return Error(fault);
    // The helper receives result to complete it, and the names given, from which it can tell a
    // chosen value from a default.
    if (measure->action == CommandLine::Action::MeasureImd)
        if (std::string fault = ImdOptions::Finish(result, measureOptions); !fault.empty())
            return Error(std::move(fault));
    if (generates)
        if (std::string fault = GenerateOptions::Finish(result, measureOptions); !fault.empty())
            return Error(std::move(fault));
    if (measure->action == CommandLine::Action::MeasureOctave)
        if (std::string fault = OctaveOptions::Finish(result, measureOptions); !fault.empty())
            return Error(std::move(fault));
    if (const std::string fault = ThdLevelFault(cl, measure->action); !fault.empty())
        return Error(fault);
    // Set last, after every check has passed.
    result.action = measure->action;
    return result;
}

} // namespace

double CommandLine::MaxFrequencyHz(unsigned rate)
{
    // Up to 48000 Hz the limit is fixed at 20000 Hz, below half of even the 44100 Hz rate. Above
    // that it grows with the rate and stays under half of it: 39690 Hz at 88200, 86400 Hz at
    // 192000.
    return rate <= 48000 ? 20000.0 : 0.45 * rate;
}

CommandLine CommandLine::Parse(int argc, char** argv)
{
    std::vector<std::string> args;
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Parse(args);
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args)
{
    ArgumentParse parse;
    for (size_t i = 0; i < args.size(); ++i) {
        // The first fault ends the parse, and Finish is not called.
        if (!parse.Take(args, i))
            return Error(parse.error);
    }
    return parse.Finish();
}
