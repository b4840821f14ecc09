// SPDX-License-Identifier: GPL-3.0-or-later
// Turns fractions of full scale into volts with the factors the user's
// calibration found, one pair per sample rate. The measurement page, the
// calibration dialog and the command line share it; the factors themselves
// are kept in the user's settings (section "calibration", entries
// "input_<rate>" and "output_<rate>") by CalibrationStore in app/common.
#pragma once

struct Calibration {
    // Volts RMS at the input jack for a full-scale sine on the input (AES17
    // 0 dBFS), or 0 when the input is not calibrated.
    double inputVrmsAtFullScale = 0;
    // Volts RMS at the output jack for a full-scale sine played, or 0 when
    // the output is not calibrated.
    double outputVrmsAtFullScale = 0;

    bool InputCalibrated() const { return inputVrmsAtFullScale > 0; }
    bool OutputCalibrated() const { return outputVrmsAtFullScale > 0; }
};
