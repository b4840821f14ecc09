// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/SignalHistory.h"

#include <cstdint>

// Keeps frames of one rate and side together; Push is told neither, so Continues has to be called
// with them before each buffer goes in.
bool SignalHistory::Continues(int nRate, int nSide)
{
    if (nRate == m_nRate && nSide == m_nSide)
        return true;
    m_samples.Clear();
    m_nRate = nRate;
    m_nSide = nSide;
    return false;
}

void SignalHistory::Push(const short* pSamples, int nBytes)
{
    // The division drops an incomplete last frame: 10 bytes give 2 frames.
    if (pSamples != nullptr && nBytes >= 4)
        m_samples.Push(reinterpret_cast<const int16_t*>(pSamples), static_cast<size_t>(nBytes) / 4);
}

void SignalHistory::Forget()
{
    m_samples.Clear();
    m_nRate = 0;
    m_nSide = 0;
}

void SignalHistory::Push(const float* pFrames, int nFrames)
{
    if (pFrames != nullptr && nFrames > 0)
        m_samples.Push(pFrames, static_cast<size_t>(nFrames));
}
