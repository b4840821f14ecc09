// SPDX-License-Identifier: GPL-3.0-or-later
// What the oscilloscope window's lists offer, and which entry each starts
// with: the timebases, the vertical scales in fractions of full scale and
// in volts, and the residual's gain. CScopeWnd fills its lists from them
// when it opens and reads the choices back through them.
#pragma once

struct ScopeChoices {
    // Per division, seconds.
    static constexpr double kTimebases[] = {10e-6, 20e-6, 50e-6, 100e-6, 200e-6, 500e-6, 1e-3, 2e-3,
                                            5e-3,  10e-3, 20e-3, 50e-3,  0.1,    0.2,    0.5,  1.0};
    static constexpr int kDefaultTimebase = 6; // 1 ms/div
    // Vertical scales: per division, in fractions of full scale or in volts.
    static constexpr double kFsScales[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};
    static constexpr int kDefaultFsScale = 7;
    static constexpr double kVoltScales[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
    static constexpr int kDefaultVoltScale = 8;
    static constexpr int kDefaultResidualGain = 2; // x100
};
