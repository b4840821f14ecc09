// SPDX-License-Identifier: GPL-3.0-or-later
// Levels of the input in volts, from levels in fractions of full scale and
// the user's calibration. The measurement page, the exports and the command
// line all convert through here, so they show the same volts.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/ToneAnalyzer.h"

#include <optional>

struct VoltLevels {
    double vrms = 0; // RMS at the input jack
    double vpp = 0;  // highest minus lowest sample
    double dc = 0;   // mean, signed
};

// Volts at the input jack for a value in fractions of full scale (an
// amplitude, a mean or an RMS value alike): a full-scale sine, RMS 1/sqrt(2),
// reads the calibration's inputVrmsAtFullScale. Nothing when the input is
// not calibrated.
std::optional<double> InputVolts(double dFractionOfFullScale, const Calibration& calibration);

// The levels of one input channel in volts; nothing when the input is not
// calibrated.
std::optional<VoltLevels> InputVoltLevels(const ChannelLevels& levels, const Calibration& calibration);
