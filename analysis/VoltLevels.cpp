// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/VoltLevels.h"

#include <cmath>

std::optional<double> InputVolts(double dFractionOfFullScale, const Calibration& calibration)
{
    if (!calibration.InputCalibrated() || !std::isfinite(calibration.inputVrmsAtFullScale))
        return std::nullopt;
    // A sine of amplitude 1 (full scale) has RMS 1/sqrt(2) and reads
    // inputVrmsAtFullScale volts RMS: one unit of full scale is sqrt(2) times
    // that many volts.
    return dFractionOfFullScale * std::sqrt(2.0) * calibration.inputVrmsAtFullScale;
}

std::optional<VoltLevels> InputVoltLevels(const ChannelLevels& levels, const Calibration& calibration)
{
    const std::optional<double> vrms = InputVolts(levels.rms, calibration);
    if (!vrms)
        return std::nullopt;
    VoltLevels volts;
    volts.vrms = *vrms;
    volts.vpp = *InputVolts(levels.max - levels.min, calibration);
    volts.dc = *InputVolts(levels.dc, calibration);
    return volts;
}
