// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/OctaveOptions.h"

#include "analysis/OctaveStream.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Fills CommandLine's octave fields from option text and checks the finished set. IsOption must
// accept a name before Take sees it, because Take treats any name it does not recognise as
// --mic-calibration. Finish comes last, since it needs the final rate and duration. Faults are
// returned as text for the caller to report, and an empty string means success.
const char* const kOctaveOptions[] = {"--bands-per-octave", "--weighting", "--mic-calibration"};

std::string Number(double value)
{
    // %g keeps six significant digits and drops trailing zeros, so 48000.0 prints as 48000 and 0.5
    // as 0.5.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

bool OctaveOptions::IsOption(const std::string& name)
{
    return std::find_if(std::begin(kOctaveOptions), std::end(kOctaveOptions),
                        [&](const char* option) { return name == option; }) != std::end(kOctaveOptions);
}

std::string OctaveOptions::Take(CommandLine& cl, const std::string& name, const std::string& value)
{
    if (name == "--bands-per-octave") {
        // The text is compared, not parsed, so "03" or "3.0" is refused.
        static const std::pair<const char*, int> kBands[] = {{"1", 1}, {"3", 3}, {"6", 6}, {"12", 12}};
        for (const auto& [text, bands] : kBands)
            if (value == text) {
                cl.bandsPerOctave = bands;
                return {};
            }
        return "option --bands-per-octave: '" + value + "' is none of 1, 3, 6 and 12";
    }
    if (name == "--weighting") {
        static const std::pair<const char*, Weighting> kWeightings[] = {{"a", Weighting::A}, {"A", Weighting::A},
                                                                        {"c", Weighting::C}, {"C", Weighting::C},
                                                                        {"z", Weighting::Z}, {"Z", Weighting::Z}};
        for (const auto& [text, weighting] : kWeightings)
            if (value == text) {
                cl.weighting = weighting;
                return {};
            }
        return "option --weighting: '" + value + "' is none of A, C and Z";
    }
    // Just the path is stored here; OctaveRun::Run loads the file, and a bad one is reported
    // there.
    if (value.empty())
        return "option --mic-calibration needs a file name";
    cl.micCalibrationPath = value;
    return {};
}

std::string OctaveOptions::Finish(CommandLine& cl, const std::vector<std::string>& given)
{
    for (const std::string& option : given)
        if (option == "--level" || option == "--output")
            return "option " + option + " does not go with --measure-octave, which plays nothing and only captures";
    // Zero stands for no duration given. The default has to go in before the check below, which
    // would refuse 0.
    if (cl.durationSeconds == 0)
        cl.durationSeconds = CommandLine::kDefaultOctaveSeconds;
    // At least one transform.
    const double least = static_cast<double>(OctaveStream::kSize) / cl.rate;
    // The least duration grows as the rate falls: at 48000 Hz it is twice that at 96000 Hz. A
    // duration exactly equal to it passes.
    if (cl.durationSeconds < least)
        return "option --duration: " + Number(cl.durationSeconds) + " s is shorter than one transform of " +
               Number(OctaveStream::kSize) + " samples (" + Number(least) + " s at " + Number(cl.rate) + " Hz)";
    return {};
}
