// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImdMeter.h"

#include <cmath>

// Turns a stream of stereo frames into intermodulation reports: frames fill one window at a time,
// each full window is analysed, and the newest few results are combined. Start clears the old
// results first and sets the rate only after the settings pass, since a rate of zero is what marks
// the meter as stopped.
ImdStatus CImdMeter::Start(const ImdSettings& settings, int nRate, int nChannel)
{
    Stop();
    const int nWindow = ToneAnalyzer::WindowFor(nRate);
    const ImdStatus status = Intermodulation::Check(settings, nRate, nWindow);
    if (status != ImdStatus::Ok)
        return status;
    m_settings = settings;
    m_nRate = nRate;
    m_nChannel = nChannel == 1 ? 1 : 0;
    // At 48000 Hz this drops the first 24000 frames.
    m_nSkip = static_cast<size_t>(std::lround(kSettleSeconds * nRate));
    m_window.assign(static_cast<size_t>(nWindow), 0.0f);
    return ImdStatus::Ok;
}

void CImdMeter::Stop()
{
    m_nRate = 0;
    m_nFilled = 0;
    m_last.clear();
    m_recent.clear();
    m_report = ImdReport{};
    m_nWindows = 0;
}

bool CImdMeter::Add(const float* pFrames, size_t nFrames)
{
    if (!Running() || pFrames == nullptr)
        return false;
    bool bNew = false;
    for (size_t i = 0; i < nFrames; ++i) {
        if (m_nSkip > 0) {
            --m_nSkip;
            continue;
        }
        // Frame i has its left sample at 2i and its right at 2i + 1.
        m_window[m_nFilled++] = pFrames[2 * i + static_cast<size_t>(m_nChannel)] * (1.0f / 32768.0f);
        if (m_nFilled < m_window.size())
            continue;
        // The rest of the buffer goes on into the next window.
        m_nFilled = 0;
        m_last = m_window;
        m_recent.push_back(m_imd.Analyze(m_window.data(), static_cast<int>(m_window.size()), m_nRate, m_settings));
        if (m_recent.size() > kAveraged)
            m_recent.pop_front();
        m_report = Intermodulation::Combine({m_recent.begin(), m_recent.end()});
        ++m_nWindows;
        bNew = true;
    }
    return bNew;
}
