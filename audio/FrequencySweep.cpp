// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/FrequencySweep.h"

#include <algorithm>
#include <cmath>

// Both frequencies must be above 0 for the logarithm. The length is a whole number of samples, at
// least 1, so NextStep never divides by 0.
void FrequencySweep::Start(const GeneratorSweep& sweep, double dRate)
{
    m_dFrom = RoundFrequency(sweep.fromHz) / dRate;
    m_dTo = RoundFrequency(sweep.toHz) / dRate;
    m_dLogRatio = std::log(m_dTo / m_dFrom);
    m_dLength = std::max(1.0, std::round(sweep.seconds * dRate));
    m_bLog = sweep.scale == SweepScale::Logarithmic;
    m_bRepeat = sweep.repeat;
    m_nAt = 0;
    m_nInSweep = 0;
}

double FrequencySweep::NextStep()
{
    // From 100 to 1600 Hz logarithmically in 4 samples gives 100, 200, 400, 800, then 1600 held,
    // or 100 again when repeating.
    const double t = static_cast<double>(m_nInSweep) / m_dLength;
    ++m_nAt;
    if (t >= 1) {
        if (!m_bRepeat)
            return m_dTo;
        m_nInSweep = 1;
        return m_dFrom;
    }
    ++m_nInSweep;
    return m_bLog ? m_dFrom * std::exp(m_dLogRatio * t) : m_dFrom + (m_dTo - m_dFrom) * t;
}
