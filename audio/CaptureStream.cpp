// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/CaptureStream.h"

#include "platform/core/Messages.h"

#include <algorithm>
#include <utility>

CCaptureStream::CCaptureStream() = default;

CCaptureStream::~CCaptureStream()
{
    Stop();
}

int CCaptureStream::BufferFrames(int nRate)
{
    return StreamBufferFrames(nRate);
}

void CCaptureStream::CALLBACK_In(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* pThis = reinterpret_cast<CCaptureStream*>(dwInstance);
    if (uMsg != WIM_DATA || !pThis->m_bRunning.load())
        return;
    auto* pHdr = reinterpret_cast<WAVEHDR*>(dwParam1);
    const size_t nBlock = BytesPerSample(pThis->m_format) * 2;
    const size_t nFrames = pHdr->dwBytesRecorded / nBlock;
    if (nFrames > 0) {
        std::vector<float> frames(nFrames * 2);
        DecodeSamples(pHdr->lpData, pThis->m_format, frames.size(), frames.data());
        // The shared part, not the stream: the stream may be stopped and
        // gone by the time this runs.
        PostToUiThread([shared = pThis->m_shared, frames = std::move(frames)] {
            if (shared->live && shared->deliver)
                shared->deliver(frames.data(), static_cast<int>(frames.size() / 2));
        });
    }
    waveInAddBuffer(hwi, pHdr, sizeof(WAVEHDR));
}

MMRESULT CCaptureStream::Start(UINT nDevice, int nRate, SampleFormat format, Deliver deliver)
{
    Stop();
    m_format = format;
    m_shared = std::make_shared<Shared>();
    m_shared->deliver = std::move(deliver);
    const WAVEFORMATEXTENSIBLE fmt = MakeWaveFormat(format, static_cast<DWORD>(nRate), 2);
    m_bRunning = true;
    HWAVEIN hIn = nullptr;
    const MMRESULT r = waveInOpen(&hIn, nDevice, &fmt.Format, reinterpret_cast<DWORD_PTR>(&CALLBACK_In),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | WAVE_OPEN_PINNED);
    if (r != MMSYSERR_NOERROR) {
        m_bRunning = false;
        m_shared->live = false;
        m_shared.reset();
        return r;
    }
    m_hIn = hIn;
    const size_t nBytes = static_cast<size_t>(BufferFrames(nRate)) * fmt.Format.nBlockAlign;
    m_buffers.assign(kBufferCount, std::vector<char>(nBytes));
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& h = m_headers[i];
        h = WAVEHDR{};
        h.lpData = m_buffers[static_cast<size_t>(i)].data();
        h.dwBufferLength = static_cast<DWORD>(nBytes);
        waveInPrepareHeader(m_hIn, &h, sizeof(WAVEHDR));
        waveInAddBuffer(m_hIn, &h, sizeof(WAVEHDR));
    }
    waveInStart(m_hIn);
    return MMSYSERR_NOERROR;
}

void CCaptureStream::Stop()
{
    if (m_hIn != nullptr) {
        // Cleared first, so that the buffers the reset hands back are not
        // queued again.
        m_bRunning = false;
        waveInReset(m_hIn);
        for (WAVEHDR& h : m_headers)
            waveInUnprepareHeader(m_hIn, &h, sizeof(WAVEHDR));
        // No callback runs once the close returns: the shared part is the
        // user-interface thread's alone from here.
        waveInClose(m_hIn);
        m_hIn = nullptr;
    }
    // What was posted and has not run yet is dropped.
    if (m_shared) {
        m_shared->live = false;
        m_shared.reset();
    }
}
