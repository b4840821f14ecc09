// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PlayStream.h"

#include <utility>

CPlayStream::CPlayStream()
{
    for (auto& b : m_buffers)
        b.assign(static_cast<size_t>(kBufferFrames) * 2, 0);
}

CPlayStream::~CPlayStream()
{
    Stop();
}

void CPlayStream::CALLBACK_Out(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                               DWORD_PTR /*dwParam2*/)
{
    auto* pThis = reinterpret_cast<CPlayStream*>(dwInstance);
    if (uMsg != WOM_DONE || !pThis->m_bRunning.load())
        return;
    auto* pHdr = reinterpret_cast<WAVEHDR*>(dwParam1);
    pThis->m_fill(reinterpret_cast<int16_t*>(pHdr->lpData), kBufferFrames);
    waveOutWrite(hwo, pHdr, sizeof(WAVEHDR));
}

MMRESULT CPlayStream::Start(int nRate, Fill fill)
{
    if (m_hOut != nullptr)
        return MMSYSERR_NOERROR;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = static_cast<DWORD>(nRate > 0 ? nRate : 48000);
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * 4;
    m_fill = std::move(fill);
    m_bRunning = true;
    HWAVEOUT hOut = nullptr;
    const MMRESULT r = waveOutOpen(&hOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(&CALLBACK_Out),
                                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        m_bRunning = false;
        return r;
    }
    m_hOut = hOut;
    // Every buffer is filled before the first is queued: a queued buffer can
    // come back and be refilled on the device's thread at once, and the
    // fill function's state belongs to that thread from then on.
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& h = m_headers[i];
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(m_buffers[i].data());
        h.dwBufferLength = static_cast<DWORD>(m_buffers[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(m_hOut, &h, sizeof(WAVEHDR));
        m_fill(m_buffers[i].data(), kBufferFrames);
    }
    for (WAVEHDR& h : m_headers)
        waveOutWrite(m_hOut, &h, sizeof(WAVEHDR));
    return MMSYSERR_NOERROR;
}

void CPlayStream::Stop()
{
    if (m_hOut == nullptr)
        return;
    // Cleared first, so that the buffers the reset hands back are not
    // queued again.
    m_bRunning = false;
    waveOutReset(m_hOut);
    for (WAVEHDR& h : m_headers)
        waveOutUnprepareHeader(m_hOut, &h, sizeof(WAVEHDR));
    waveOutClose(m_hOut);
    m_hOut = nullptr;
}
