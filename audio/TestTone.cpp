// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/TestTone.h"

// Plays a sine by handing CPlayStream a callback that pulls samples from m_source. Frequency and
// level cross to the device's thread as atomics, read once per buffer.
CTestTone::CTestTone() = default;

CTestTone::~CTestTone()
{
    Stop();
}

void CTestTone::Fill(int16_t* pFrames, int nFrames)
{
    m_source.SetFrequency(m_dFrequency.load());
    m_source.SetLevel(m_dLevelDbfs.load());
    if (nFrames > 0)
        m_source.FillStereo16(pFrames, static_cast<size_t>(nFrames));
}

MMRESULT CTestTone::Start(int nRate)
{
    return Start(nRate, std::string(), SampleFormat::S16);
}

MMRESULT CTestTone::Start(int nRate, const std::string& device, SampleFormat format)
{
    if (m_stream.IsPlaying())
        return MMSYSERR_NOERROR;
    m_nRate = nRate > 0 ? nRate : 48000;
    // Must come before the stream starts, which already calls the callback to fill its first
    // buffers; afterwards m_source belongs to the device's thread.
    m_source.SetSampleRate(m_nRate);
    m_source.Restart();
    return m_stream.Start(m_nRate, device, format, [this](void* pFrames, int nFrames, SampleFormat f) {
        m_source.SetFrequency(m_dFrequency.load());
        m_source.SetLevel(m_dLevelDbfs.load());
        if (nFrames > 0)
            m_source.FillStereo(pFrames, static_cast<size_t>(nFrames), f);
    });
}
