// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/SettledStretch.h"

#include <cmath>

// Sorts the captured stream into skipped and kept samples, steered by m_nBegin: while it is
// kUnknown the onset is being sought, and a gap sets it back to that. Add picks the channel and
// counts the frames, AddSample decides about each one.
SettledStretch::SettledStretch(const Settings& settings, std::function<void()> onGap)
    : m_settings(settings), m_onGap(std::move(onGap)), m_gaps(settings.frequencyHz, settings.sampleRate),
      m_nSearchUntil(settings.maxSettle)
{
    m_stretch.reserve(settings.wanted);
}

bool SettledStretch::Add(const float* pFrames, size_t nFrames)
{
    const int channel = m_settings.channel == 1 ? 1 : 0;
    for (size_t i = 0; i < nFrames && m_stretch.size() < m_settings.wanted; ++i, ++m_nSeen) {
        if (!AddSample(pFrames[2 * i + channel]))
            return false;
    }
    return m_stretch.size() < m_settings.wanted;
}

bool SettledStretch::AddSample(float sample)
{
    if (m_nBegin == kUnknown) {
        if (m_nSeen >= m_settings.minSettle && std::fabs(sample) >= m_settings.onsetPeak)
            m_nBegin = m_nSeen + m_settings.afterOnset;
        else if (m_nSeen >= m_nSearchUntil)
            m_nBegin = m_nSeen;
    }
    // While the start is unknown m_nBegin is the largest size_t, so this test skips those samples
    // too.
    if (m_nSeen < m_nBegin)
        return true;
    m_stretch.push_back(sample);
    if (!m_gaps.Add(sample))
        return true;
    if (++m_nGaps >= m_settings.maxGaps)
        return false;
    if (m_onGap)
        m_onGap();
    // After the tone is back and has settled, as at the start.
    m_stretch.clear();
    m_gaps.Reset();
    m_nBegin = kUnknown;
    // The initial minSettle is not waited for again: with 48000 and 4800, a gap at frame 100000
    // ends the search at 143200.
    m_nSearchUntil = m_nSeen + m_settings.maxSettle - m_settings.minSettle;
    return true;
}
