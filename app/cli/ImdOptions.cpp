// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ImdOptions.h"

#include "platform/core/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Reads the options of the two-tone measurement into cl.imd and checks them as a whole at the end.
// Take stores each value as it comes and leaves the two frequencies unbounded, because their upper
// limit depends on the rate. Finish then fills the gaps from the chosen standard and checks the
// range, the order of the tones and whether their products can be measured.
const char* const kImdOptions[] = {"--standard", "--f1", "--f2", "--ratio"};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

bool ImdOptions::IsOption(const std::string& name)
{
    return std::find_if(std::begin(kImdOptions), std::end(kImdOptions),
                        [&](const char* option) { return name == option; }) != std::end(kImdOptions);
}

// Expects a name that IsOption accepts: after --standard and --ratio, anything but --f1 is stored
// as the second frequency.
std::string ImdOptions::Take(CommandLine& cl, const std::string& name, const std::string& value)
{
    if (name == "--standard") {
        if (!ImdStandardFromName(value, cl.imd.standard))
            return "option --standard: '" + value + "' is neither 'smpte' nor 'ccif'";
        return {};
    }
    double number = 0;
    if (!ParseNumber(value, number))
        return "option " + name + ": '" + value + "' is not a number";
    if (name == "--ratio") {
        // Written as a negated range, so that NaN is refused as well.
        if (!(number >= CommandLine::kMinImdRatio && number <= CommandLine::kMaxImdRatio))
            return "option --ratio: " + value + " is outside " + Number(CommandLine::kMinImdRatio) + " to " +
                   Number(CommandLine::kMaxImdRatio);
        cl.imd.ratio = number;
        return {};
    }
    // The bounds at the rate chosen are Finish's.
    (name == "--f1" ? cl.imd.f1Hz : cl.imd.f2Hz) = number;
    return {};
}

std::string ImdOptions::Finish(CommandLine& cl, const std::vector<std::string>& given)
{
    auto isGiven = [&](const char* name) { return std::find(given.begin(), given.end(), name) != given.end(); };
    // Looked up here and not in Take, so that --standard may stand before or after the other
    // options. With only --f1 given, that value is kept while the second frequency and the ratio
    // come from the standard.
    const ImdSettings standard = ImdSettings::For(cl.imd.standard);
    if (!isGiven("--f1"))
        cl.imd.f1Hz = standard.f1Hz;
    if (!isGiven("--f2"))
        cl.imd.f2Hz = standard.f2Hz;
    if (!isGiven("--ratio"))
        cl.imd.ratio = standard.ratio;
    const double max = CommandLine::MaxFrequencyHz(cl.rate);
    const std::string atRate = cl.rate == 48000 ? "" : " at " + Number(cl.rate) + " Hz";
    // Each tone is held to the limits by itself before the pair is compared; the first tone's
    // fault is the one reported when both are outside.
    for (const auto& [name, hz] : {std::pair{"--f1", cl.imd.f1Hz}, std::pair{"--f2", cl.imd.f2Hz}})
        if (!(hz >= CommandLine::kMinFrequencyHz && hz <= max))
            return std::string("option ") + name + ": " + Number(hz) + " is outside " +
                   Number(CommandLine::kMinFrequencyHz) + " to " + Number(max) + " Hz" + atRate;
    // Equal frequencies are refused too.
    if (!(cl.imd.f1Hz < cl.imd.f2Hz))
        return "option --f1: " + Number(cl.imd.f1Hz) + " Hz is not below --f2 " + Number(cl.imd.f2Hz) + " Hz";
    std::string which;
    // Uses the same window length as the measurement, so what passes here is judged at the
    // resolution ImdRun will analyse with.
    const ImdStatus status = Intermodulation::Check(cl.imd, cl.rate, ToneAnalyzer::WindowFor(cl.rate), &which);
    if (status != ImdStatus::Ok)
        return "options --f1 and --f2: with " + Number(cl.imd.f1Hz) + " and " + Number(cl.imd.f2Hz) + " Hz" + atRate +
               " (" + ImdStandardName(cl.imd.standard) + "), " + Intermodulation::StatusText(status) + " (" + which +
               ")";
    return {};
}
