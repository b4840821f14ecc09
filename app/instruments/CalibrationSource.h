// SPDX-License-Identifier: GPL-3.0-or-later
// Where a tool window reads the calibration of the present capture and
// playback rates, so that its levels read in volts: the measurement page,
// which keeps it, is one, given to each window it makes. Asked on the
// user-interface thread, with each buffer.
#pragma once

#include "analysis/Calibration.h"

class CCalibrationSource {
  public:
    virtual ~CCalibrationSource() = default;
    virtual Calibration CurrentCalibration() const = 0;
};
