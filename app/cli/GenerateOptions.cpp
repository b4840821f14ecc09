// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/GenerateOptions.h"

#include "platform/core/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Turns the function generator's options into cl.generator. Take stores one value at a time,
// checked against its own range; Finish has to come after them, once the rate is known, because it
// resolves the shape's name, copies the finished left channel to the right and has the settings
// checked together. Both return the fault as text, empty when there is none. The table of shapes
// serves the lookup as well as the list of names in messages.
const struct {
    const char* name;
    GeneratorShape shape;
} kShapes[] = {
    {"sine", GeneratorShape::Sine},
    {"square", GeneratorShape::Square},
    {"triangle", GeneratorShape::Triangle},
    {"sawtooth", GeneratorShape::Sawtooth},
    {"pulse", GeneratorShape::Pulse},
    {"white", GeneratorShape::WhiteNoise},
    {"pink", GeneratorShape::PinkNoise},
    {"periodic-white", GeneratorShape::PeriodicWhiteNoise},
    {"periodic-pink", GeneratorShape::PeriodicPinkNoise},
    {"silence", GeneratorShape::Silence},
};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What the generator plays does not depend on these: it captures nothing.
const char* const kCaptureOptions[] = {"--input", "--channel"};

} // namespace

bool GenerateOptions::IsOption(const std::string& name)
{
    return name == "--phase" || name == "--duty" || name == "--offset";
}

// The name must have passed IsOption: whatever is neither --phase nor --duty is handled as
// --offset.
std::string GenerateOptions::Take(CommandLine& cl, const std::string& name, const std::string& value)
{
    double number = 0;
    if (!ParseNumber(value, number))
        return "option " + name + ": '" + value + "' is not a number";
    if (name == "--phase") {
        if (number < 0 || number >= 360)
            return "option --phase: " + value + " is outside 0 to 360 degrees";
        cl.generator.rightPhaseDegrees = RoundPhaseDegrees(number);
    } else if (name == "--duty") {
        if (number <= 0 || number >= 100)
            return "option --duty: " + value + " is not between 0 and 100 %";
        // Given in percent but held as a fraction: 25 becomes 0.25.
        cl.generator.left.duty = number / 100.0;
    } else {
        if (number <= -1 || number >= 1)
            return "option --offset: " + value + " is not between -1 and 1 (a fraction of full scale)";
        cl.generator.left.dcOffset = number;
    }
    return std::string();
}

std::string GenerateOptions::ShapeNames()
{
    std::string names;
    for (const auto& s : kShapes)
        names += std::string(names.empty() ? "" : ", ") + s.name;
    return names;
}

std::string GenerateOptions::Finish(CommandLine& cl, const std::vector<std::string>& given)
{
    for (const char* option : kCaptureOptions)
        if (std::find(given.begin(), given.end(), option) != given.end())
            return std::string("option ") + option + " does not go with --generate, which only plays";
    const auto it =
        std::find_if(std::begin(kShapes), std::end(kShapes), [&](const auto& s) { return cl.csvPath == s.name; });
    if (it == std::end(kShapes))
        return "option --generate: '" + cl.csvPath + "' is none of the shapes " + ShapeNames();
    // The field held the shape's name, not a path, so it is emptied once the lookup and its
    // message are done with it.
    cl.csvPath.clear();
    GeneratorChannel& left = cl.generator.left;
    left.shape = it->shape;
    left.frequencyHz = RoundFrequency(cl.frequencyHz);
    left.levelDbfs = cl.levelDbfs;
    // The level left out: the generator's own start, not a measurement's.
    if (std::find(given.begin(), given.end(), "--level") == given.end())
        left.levelDbfs = GeneratorChannel{}.levelDbfs;
    // Copied last, so that the right channel also gets the duty and offset that Take put into the
    // left. The phase is kept outside the channels and survives the copy.
    cl.generator.right = left;
    cl.generator.rightFollowsLeft = true;
    // Checked on the complete settings, since the rate plays a part in what the generator accepts.
    const GeneratorCheck check = CheckGeneratorSettings(cl.generator, cl.rate);
    if (check.problem != GeneratorProblem::None)
        return "option --generate: " + GeneratorProblemText(check, cl.rate) +
               (cl.rate == 48000 ? "" : " (at " + Number(cl.rate) + " Hz)");
    return std::string();
}
