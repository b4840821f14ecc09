// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as people type them into the program's edits and options, and as
// its exports write them: C notation whatever the locale (a German desktop
// still types "0.5"), so that a file written here reads the same anywhere.
// The windows, the measurement page and the command line share it.
#pragma once

#include <string>
#include <string_view>

// A whole text as one finite number, spaces and tabs around it allowed and
// a leading '+'; false, leaving rValue alone, for anything else.
bool ParseNumber(std::string_view text, double& rValue);

// d with nDecimals after the point; "-inf", "inf" or "nan" when not finite.
void AppendFixed(std::string& out, double d, int nDecimals);

// A time in seconds as the scope writes it: four significant digits in s,
// ms or µs, whichever keeps it at 1 or more (µs below a millisecond); "—"
// when not finite. The scope window's read-outs and the scope view's cursor
// text use it.
std::string FormatSeconds(double d);
