// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the function generator on the command line
// (`--generate SHAPE`): the shape's name, --phase, --duty and --offset
// into CommandLine::generator, with --frequency and --level, and the checks
// once the rate is known. CommandLine's parse calls it for these options
// alone, and once at the end for --generate.
#pragma once

#include "app/cli/CommandLine.h"

#include <string>
#include <vector>

class GenerateOptions {
  public:
    // One of the generator's own options with a value of its own.
    static bool IsOption(const std::string& name);
    // The value of one of them into cl.generator; the fault, or empty.
    static std::string Take(CommandLine& cl, const std::string& name, const std::string& value);
    // The shape named after --generate (held in cl.csvPath until now), the
    // frequency and level into both channels, and whether the generator
    // takes it all at the rate (given: the options that were); the fault,
    // or empty.
    static std::string Finish(CommandLine& cl, const std::vector<std::string>& given);
    // The shapes' names, as --help lists them.
    static std::string ShapeNames();
};
