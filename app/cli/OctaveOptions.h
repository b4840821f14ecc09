// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the octave-band measurement (`--measure-octave`):
// --bands-per-octave, --weighting and --mic-calibration into CommandLine's
// octave fields, and the checks at the end (--duration's default and
// least, and what a measurement that only captures refuses). CommandLine's
// parse calls it for these options alone, and once at the end for
// --measure-octave.
#pragma once

#include "app/cli/CommandLine.h"

#include <string>
#include <vector>

class OctaveOptions {
  public:
    static bool IsOption(const std::string& name);
    // The value of one of them; the fault, or empty.
    static std::string Take(CommandLine& cl, const std::string& name, const std::string& value);
    // given: the options that were; the fault, or empty.
    static std::string Finish(CommandLine& cl, const std::vector<std::string>& given);
};
