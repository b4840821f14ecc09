// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DropoutDetector.h"

#include <algorithm>
#include <cmath>

DropoutDetector::DropoutDetector(double frequencyHz, double sampleRate)
    : m_nLongest(std::max(kMinFrames, static_cast<size_t>(sampleRate / frequencyHz / 4)))
{
}

bool DropoutDetector::Add(float sample)
{
    const double magnitude = std::fabs(static_cast<double>(sample));
    m_dPeak = std::max(m_dPeak, magnitude);
    // Within 1 % of the peak, rounded down to whole 16-bit steps as the
    // detector has always judged 16-bit samples.
    m_nQuiet = magnitude <= std::floor(m_dPeak / 100) ? m_nQuiet + 1 : 0;
    return m_dPeak >= kMinPeak && m_nQuiet == m_nLongest;
}

void DropoutDetector::Reset()
{
    m_dPeak = 0;
    m_nQuiet = 0;
}
