// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a measurement microphone's calibration file into a MicCalibration.
// The spectrum and response windows call Load when the user picks a file;
// a bad file gives a message in the windows' language naming the line, and
// no calibration.
//
// What it accepts:
// - One point a line: frequency (Hz), deviation (dB) and, optionally, phase
//   (degrees); every data line has the same number of columns.
// - Fields separated by spaces, tabs, semicolons or commas. On a line that
//   spaces, tabs or semicolons divide into fields, a field with one comma
//   and no point has a decimal comma ("1000,0;-0,5" and "1000,0 -0,5" read
//   1000 and -0.5); a line divided by commas alone reads them as separators
//   ("1000,-0.5", and also "1000,0,5" as 1000, 0 and 5).
// - Comment lines starting with *, # or ". Lines before the first point that
//   do not start with a number are headers ("Freq(Hz) dB"). A comment or
//   header holding "Sens Factor" followed by = or : and a number (optionally
//   "dB") gives the sensitivity factor, as in "Sens Factor =-1.2dB, SERNO:
//   1234".
// - Blank lines; LF, CRLF or CR line ends; a UTF-8 byte order mark.
// What it refuses, naming the line: text after the first point that is not
// a number, one column or more than three, NaN or infinity, a frequency at
// or below 0 or above kMaxHz, a deviation beyond +-kMaxDb, a phase beyond
// +-kMaxPhaseDeg, frequencies that repeat or do not ascend, a line longer
// than kMaxLineChars. And a file that is empty, has no points, more than
// kMaxPoints, more than kMaxBytes, or cannot be read.
#pragma once

#include "analysis/MicCalibration.h"

#include <cstddef>
#include <string>
#include <string_view>

class MicCalibrationFile {
  public:
    static constexpr size_t kMaxBytes = 1 << 20;
    static constexpr size_t kMaxPoints = 20000;
    static constexpr size_t kMaxLineChars = 1000;
    static constexpr double kMaxHz = 1e6;
    static constexpr double kMaxDb = 60;
    static constexpr double kMaxPhaseDeg = 3600;

    // Reads the text of a file. True with the calibration in `out`; false
    // with the reason in `error` (UTF-8, Simplified Chinese) and `out` left
    // as it was.
    static bool Parse(std::string_view text, MicCalibration& out, std::string& error);
    // Reads the file at `path` (a regular file, at most kMaxBytes) and
    // parses it as above.
    static bool Load(const std::string& path, MicCalibration& out, std::string& error);
};
