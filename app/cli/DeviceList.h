// SPDX-License-Identifier: GPL-3.0-or-later
// `soundlab --list-devices`: the sound server's inputs, then its outputs, one
// a line, for a script that picks --input and --output by name. Each line:
// "input" or "output", the name, the description, the channels, the rates
// and formats a measurement may choose that the device takes, and its own
// rate and format; tab-separated, under a header line that starts with '#'.
#pragma once

#include <cstdio>
#include <string>

namespace DeviceList {

// The list as printed.
std::string Text();
// Prints it on out: kExitOk, kExitNoDevice (said on stderr under the
// program's name) with no server or no device, kExitFile when out fails.
int Print(std::FILE* out, const std::string& program);

} // namespace DeviceList
