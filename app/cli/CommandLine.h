// SPDX-License-Identifier: GPL-3.0-or-later
// What the program was asked to do on its command line: start its window (no
// options of its own), print its usage or version, or measure a tone's
// distortion or a circuit's frequency response without windows. main() parses the arguments with it before any
// window or display is touched; the exit codes of the measurement are here
// too, as --help documents them.
#pragma once

#include "analysis/BandWeighting.h"
#include "analysis/Intermodulation.h"
#include "audio/GeneratorSettings.h"
#include "audio/SampleFormat.h"

#include <string>
#include <vector>

// Exit codes of the program run from the command line.
enum ExitCode {
    kExitOk = 0,
    kExitUsage = 2,    // unknown option, missing or bad value
    kExitNoDevice = 3, // no sound server, no device, or the audio stopped or kept dropping out
    kExitNoSignal = 4, // no tone or sweep came back, or the input overloaded
    kExitFile = 5,     // the result file cannot be written
};

struct CommandLine {
    enum class Action {
        Window,            // no options of ours: start the window
        Help,              // --help, -h
        Version,           // --version
        MeasureDistortion, // --measure-distortion FILE
        MeasureResponse,   // --measure-response FILE
        ListDevices,       // --list-devices
        MeasureImpedance,  // --measure-impedance FILE
        Log,               // --log FILE
        MeasureImd,        // --measure-imd FILE
        Generate,          // --generate SHAPE
        // The distortion sweeps.
        MeasureThdSweep, // --measure-thd-sweep FILE: THD against frequency
        MeasureThdLevel, // --measure-thd-level FILE: THD against level
        MeasureOctave,   // --measure-octave FILE: octave-band levels
        Error,           // bad usage; error says why
    };

    // Limits of the measurement options.
    static constexpr double kMinFrequencyHz = 10;
    static constexpr double kMinLevelDbfs = -100;
    static constexpr double kMaxLevelDbfs = 0;
    static constexpr double kMinSeconds = 1.5; // one analysis window is 1.37 s
    static constexpr double kMaxSeconds = 600;
    static constexpr double kMinFromHz = 5;
    // The rates the measurements take.
    static constexpr unsigned kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    // The highest tone or sweep frequency at a rate (--frequency, --to; half
    // of it for --from): 20000 Hz up to 48000 Hz, 0.45 of the rate above.
    static double MaxFrequencyHz(unsigned rate);

    Action action = Action::Window;
    std::string csvPath;       // where the result goes; "-" is standard output
    double frequencyHz = 1000; // of the test tone
    double levelDbfs = -6;     // of the test tone, AES17 (a full-scale sine is 0 dBFS)
    double seconds = 2;        // measured after the input has settled
    // The frequency response: its band (toHz at least an octave above
    // fromHz), whether the right input is the reference, and the smoothing
    // in fractions of an octave (0: none, 3, 6 or 12).
    double fromHz = 20;
    double toHz = 20000;
    bool referenceRight = false; // the other channel than the measured one is the reference
    int smoothing = 0;
    // Where and how: the server's names of the input and the output (empty:
    // the defaults), the rate, the resolution, and the channel measured (0
    // left, 1 right).
    std::string input;
    std::string output;
    unsigned rate = 48000;
    SampleFormat format = SampleFormat::S16;
    int channel = 0;
    // The impedance: the reference resistor's value (0: not given), and
    // which calibration a run keeps in place of measuring the device.
    static constexpr double kMinReferenceOhms = 1;
    static constexpr double kMaxReferenceOhms = 10000;
    enum class ImpedanceCalibration { None, Joined, Short };
    double referenceOhms = 0;
    ImpedanceCalibration impedanceCalibration = ImpedanceCalibration::None;
    // The distortion sweeps. Against frequency: from fromHz to toHz (the
    // band above) at levelDbfs, stepsPerOctave steps an octave (3, 6 or 12).
    // Against level: at frequencyHz from fromLevelDbfs up to toLevelDbfs in
    // stepDb; loadOhms, when above 0, the load the output drives, for the
    // power at the 1 % THD+N level.
    static constexpr double kMinStepDb = 0.1;
    static constexpr double kMaxStepDb = 20;
    static constexpr double kMinLoadOhms = 0.1;
    static constexpr double kMaxLoadOhms = 1e6;
    int stepsPerOctave = 3;
    double fromLevelDbfs = -60;
    double toLevelDbfs = 0;
    double stepDb = 1;
    double loadOhms = 0;

    std::string error; // for Action::Error: what is wrong, naming the option

    // The log (--log): a row every intervalSeconds (0.25 to 60 s) for
    // durationSeconds, or until a signal ends it when that is 0.
    static constexpr double kMinIntervalSeconds = 0.25;
    static constexpr double kMaxIntervalSeconds = 60;
    static constexpr double kMaxDurationSeconds = 30 * 86400.0;
    double intervalSeconds = 1;
    double durationSeconds = 0;
    // Intermodulation (--measure-imd): the standard and its two tones, the
    // standard's own (ImdSettings::For) where --f1, --f2 or --ratio are not
    // given; the level is --level's, the peak of the two tones' sum.
    static constexpr double kMinImdRatio = 0.1;
    static constexpr double kMaxImdRatio = 10;
    ImdSettings imd;
    // The function generator (--generate SHAPE): what it plays on both
    // channels (--frequency, --level, --phase, --duty, --offset), for
    // durationSeconds or, when that is 0, until a signal stops it.
    GeneratorSettings generator;
    // Octave bands (--measure-octave): bands of 1/bandsPerOctave octave (1,
    // 3, 6 or 12) weighted by `weighting`, averaged over durationSeconds
    // (kDefaultOctaveSeconds when not given), corrected by a measurement
    // microphone's calibration file when one is named.
    static constexpr double kDefaultOctaveSeconds = 10;
    int bandsPerOctave = 3;
    Weighting weighting = Weighting::Z;
    std::string micCalibrationPath;

    // args: the arguments after the program's name. Options take their
    // value as the next argument or after '=' ("--frequency=440"). Arguments
    // with a single dash other than -h (-platform xcb and the like) belong
    // to the window toolkit and are left to it when the window starts; with
    // a measurement they are an error.
    static CommandLine Parse(const std::vector<std::string>& args);
    static CommandLine Parse(int argc, char** argv);

    // The --help text, for a program called `program`.
    static std::string Usage(const std::string& program);
};
