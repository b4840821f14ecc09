// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/TestTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CTestTone::CTestTone() = default;

CTestTone::~CTestTone()
{
    Stop();
}

void CTestTone::Fill(int16_t* pFrames, int nFrames)
{
    // The cap keeps the amplitude within 32767, so the cast below cannot overflow; -6 dBFS gives
    // about 16422.
    const double dLevel = std::min(0.0, m_dLevelDbfs.load());
    // A full-scale sine peaks at 32767, the largest sample there is.
    const double dAmplitude = 32767.0 * std::pow(10.0, dLevel / 20.0);
    // Read once per buffer; 1000 Hz at 48000 Hz steps 0.1309 radians, 48 frames a cycle.
    const double dStep = 2.0 * std::numbers::pi * m_dFrequency.load() / m_nRate;
    for (int i = 0; i < nFrames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(dAmplitude * std::sin(m_dPhase)));
        pFrames[2 * i] = s;
        pFrames[2 * i + 1] = s;
        m_dPhase += dStep;
        if (m_dPhase >= 2.0 * std::numbers::pi)
            m_dPhase -= 2.0 * std::numbers::pi;
    }
}

MMRESULT CTestTone::Start(int nRate)
{
    // A second start must not reset the phase while the device's thread is advancing it.
    if (m_stream.IsPlaying())
        return MMSYSERR_NOERROR;
    m_nRate = nRate > 0 ? nRate : 48000;
    // Set before the stream starts, which already calls Fill.
    m_dPhase = 0;
    return m_stream.Start(m_nRate, [this](int16_t* pFrames, int nFrames) { Fill(pFrames, nFrames); });
}
