// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/SoundOut.h"

#include "devices/DeviceHelpers.h"
#include "platform/core/Messages.h"
#include "platform/core/Notice.h"

#include <cstring>

CSoundOut::CSoundOut(CDeviceOwner* pManager) : m_pManager(pManager) {}

CSoundOut::~CSoundOut()
{
    Stop();
    m_life.WaitUntilQuiet();
    for (WAVEHDR& h : m_waveHdr)
        h.lpData = nullptr;
}

int CSoundOut::FindDevice(WORD wFormatTag)
{
    const int found = FindCaptureDevice(wFormatTag);
    if (found == -2)
        ShowNotice("没找到声卡", "NumDevs");
    return found;
}

int CSoundOut::Start()
{
    return StartDevice(true);
}

int CSoundOut::StartQuietly()
{
    return StartDevice(false);
}

int CSoundOut::StartDevice(bool bReport)
{
    return m_life.Start([&] {
        std::memcpy(&m_wfx, &m_pManager->PlayFormat(), sizeof(WAVEFORMATEX));
        if (bReport)
            FindDevice(m_wfx.wFormatTag);
        HWAVEOUT hwo = nullptr;
        if (waveOutOpen(&hwo, 0, &m_wfx, reinterpret_cast<DWORD_PTR>(&CSoundOut::WaveOutProc),
                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
            return 0;
        m_hWaveOut = hwo;
        // Held back until all three buffers are queued, so that no buffer can
        // come back before playback counts as running (it would drop out of
        // circulation).
        waveOutPause(hwo);
        MMRESULT prepared[AUDIO_BUFFER_COUNT];
        m_life.TakeHeaders(hwo, [&] {
            for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
                InitBufferHeader(m_waveHdr[i], m_pManager->PlayBuffer(i), i);
                prepared[i] = waveOutPrepareHeader(hwo, &m_waveHdr[i], sizeof(WAVEHDR));
            }
        });
        for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
            if (!QueueBufferOn(hwo, i)) {
                StopDevice(hwo);
                return 0;
            }
            if (prepared[i] != MMSYSERR_NOERROR) {
                waveOutReset(hwo);
                waveOutClose(hwo);
                return 0;
            }
        }
        m_life.MarkRunning(hwo);
        waveOutRestart(hwo);
        return 1;
    });
}

int CSoundOut::Stop()
{
    return m_life.Stop(nullptr, [this](HWAVEOUT hwo) { return StopDevice(hwo); });
}

int CSoundOut::StopDevice(HWAVEOUT hwo)
{
    Sleep(40);
    if (waveOutReset(hwo) != MMSYSERR_NOERROR) {
        m_life.LeaveOpen(hwo);
        return 0; // the device stays open
    }
    waveOutClose(hwo);
    return 1;
}

void CSoundOut::CloseLeftOpen(HWAVEOUT hwo)
{
    // Reset hands every queued buffer back, whatever the hardware does, so
    // the close that follows can succeed.
    waveOutReset(hwo);
    waveOutClose(hwo);
}

int CSoundOut::QueueBufferOn(HWAVEOUT hwo, int nIndex)
{
    BYTE* p = m_pManager->FillPlayBuffer(nIndex);
    if (p == nullptr)
        return 0; // the header is left alone: a newer device may own it by now
    m_waveHdr[nIndex].lpData = reinterpret_cast<LPSTR>(p);
    waveOutWrite(hwo, &m_waveHdr[nIndex], sizeof(WAVEHDR));
    return 1;
}

void CSoundOut::WaveOutProc(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CSoundOut*>(dwInstance);
    const CDeviceLife<HWAVEOUT>::CallbackScope inCallback(self->m_life);
    if (uMsg == WOM_DONE) {
        const auto* h = reinterpret_cast<const WAVEHDR*>(dwParam1);
        const auto index = static_cast<int>(h->dwUser);
        if (self->m_life.Serves(hwo) && index >= 0 && index < AUDIO_BUFFER_COUNT && !self->QueueBufferOn(hwo, index)) {
            // Nothing more to play: stop only the device this callback belongs
            // to (the manager may have stopped it already at the end of a file).
            self->m_life.Stop(hwo, [self](HWAVEOUT h) { return self->StopDevice(h); });
        }
    } else if (uMsg == WOM_CLOSE) {
        self->m_life.ReleaseHeaders(hwo, [self, hwo] {
            for (WAVEHDR& h : self->m_waveHdr) {
                waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR));
                h.lpData = nullptr;
            }
        });
    }
}
