// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DropoutDetector.h"

#include <algorithm>
#include <cstdlib>

DropoutDetector::DropoutDetector(double frequencyHz, double sampleRate)
    : m_nLongest(std::max(kMinFrames, static_cast<size_t>(sampleRate / frequencyHz / 4)))
{
}

bool DropoutDetector::Add(int16_t sample)
{
    const int magnitude = std::abs(static_cast<int>(sample));
    m_nPeak = std::max(m_nPeak, magnitude);
    m_nQuiet = magnitude <= m_nPeak / 100 ? m_nQuiet + 1 : 0;
    return m_nPeak >= kMinPeak && m_nQuiet == m_nLongest;
}

void DropoutDetector::Reset()
{
    m_nPeak = 0;
    m_nQuiet = 0;
}
