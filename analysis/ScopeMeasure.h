// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's automatic measurements of one channel's shown record:
// frequency and period from its rising (or, where it shows only one, its
// falling) crossings of the middle level,
// peak-to-peak, RMS and mean over whole periods where it has them, and the
// 10 %–90 % rise time of its rising edges. Values are in the samples' unit
// (fractions of full scale; the window scales them to volts). The
// oscilloscope window measures each sweep it shows.
#pragma once

#include <cstddef>

struct ScopeMeasurements {
    // NaN where the record does not show it: frequency and period need two
    // rising crossings, the rise time a whole rising edge.
    double frequencyHz;
    double periodS;
    double vpp;
    double vrms;
    double mean;
    double riseTimeS;
};

// pSamples: nFrames samples at dRate Hz.
ScopeMeasurements MeasureRecord(const float* pSamples, size_t nFrames, double dRate);
