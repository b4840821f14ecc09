// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's sweep: the frequency of each sample from the
// start, linear or logarithmic in time, from one frequency to another in a
// given time, then held at the end or started again. The generator adds the
// step to its phase accumulator, so the phase runs on through every change
// of frequency, the restart included. Audio thread, after Start on either.
#pragma once

#include "audio/GeneratorSettings.h"

#include <cstdint>

class FrequencySweep {
  public:
    // From the next sample on; the sample rate in Hz.
    void Start(const GeneratorSweep& sweep, double dRate);
    // Cycles a sample for the next sample, and on to the one after.
    double NextStep();
    // Samples since the start (restarts included).
    uint64_t Elapsed() const { return m_nAt; }

  private:
    double m_dFrom = 0, m_dTo = 0; // cycles a sample
    double m_dLogRatio = 0;        // ln(to / from)
    double m_dLength = 1;          // samples of one sweep
    bool m_bLog = true;
    bool m_bRepeat = false;
    uint64_t m_nAt = 0;
    uint64_t m_nInSweep = 0;
};
