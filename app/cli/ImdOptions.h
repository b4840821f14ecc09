// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the intermodulation measurement (`--measure-imd`):
// --standard, --f1, --f2 and --ratio, their values into CommandLine::imd and
// the checks once the rate is known. CommandLine's parse calls it for these
// options alone, and once at the end for --measure-imd.
#pragma once

#include "app/cli/CommandLine.h"

#include <string>
#include <vector>

class ImdOptions {
  public:
    // One of the measurement's own options.
    static bool IsOption(const std::string& name);
    // The value of one of them into cl.imd; the fault, or empty.
    static std::string Take(CommandLine& cl, const std::string& name, const std::string& value);
    // The standard's own tones where none were given (given: the options
    // that were), and whether the two tones and their products can be
    // measured at the rate; the fault, or empty.
    static std::string Finish(CommandLine& cl, const std::vector<std::string>& given);
};
