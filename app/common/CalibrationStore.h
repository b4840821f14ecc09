// SPDX-License-Identifier: GPL-3.0-or-later
// Where the calibration factors are kept: the user's settings, section
// "calibration", entries "input_<rate>" and "output_<rate>", one pair per
// sample rate. The calibration dialog writes them; the measurement page, its
// tool windows and the command line read them. The one place that spells
// these keys.
#pragma once

#include "analysis/Calibration.h"

class CalibrationStore {
  public:
    // The plausible factors, volts RMS of a full-scale sine: a sound card's
    // jack, behind a divider or an amplifier, between 1 mV and 1 kV. Beyond
    // them a factor comes from a misread meter or an edited file, and the
    // read-outs in volts would turn into overflows and noise.
    static constexpr double kMinVrmsAtFullScale = 1e-3;
    static constexpr double kMaxVrmsAtFullScale = 1e3;
    static bool Plausible(double dVrmsAtFullScale);

    // The factors for the input's and the output's rate; a missing, damaged
    // or implausible one reads as 0 (not calibrated).
    static Calibration Read(unsigned nInputRate, unsigned nOutputRate);
    // Keeps a factor (volts RMS for a full-scale sine) for a rate; false
    // when it is not plausible (nothing is written) or the settings could
    // not be written.
    static bool WriteInput(unsigned nRate, double dVrmsAtFullScale);
    static bool WriteOutput(unsigned nRate, double dVrmsAtFullScale);
    // Forgets both factors of the rates: they read as 0 again.
    static bool Clear(unsigned nInputRate, unsigned nOutputRate);
};
