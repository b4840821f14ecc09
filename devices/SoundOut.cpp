#include "devices/SoundOut.h"

#include "audio/AudioManager.h"
#include "devices/RecordIn.h"
#include "platform/wnd/MessageBox.h"

#include <cstring>

CSoundOut::CSoundOut(CAudioManager* pManager) : m_pManager(pManager) {}

CSoundOut::~CSoundOut()
{
    for (WAVEHDR& h : m_waveHdr)
        h.lpData = nullptr;
}

int CSoundOut::FindDevice(WORD wFormatTag)
{
    const int found = FindCaptureDevice(wFormatTag);
    if (found == -2)
        ::MessageBox(GetFocus(), "没找到声卡", "NumDevs", MB_OK);
    return found;
}

int CSoundOut::Start()
{
    if (m_bPlaying.load() == 1)
        return 0;
    std::lock_guard<std::mutex> device(m_deviceMutex);
    if (m_bPlaying.load() == 1)
        return 0;
    std::memcpy(&m_wfx, m_pManager->GetFormat(1), sizeof(WAVEFORMATEX));
    FindDevice(m_wfx.wFormatTag);
    HWAVEOUT hwo = nullptr;
    if (waveOutOpen(&hwo, 0, &m_wfx, reinterpret_cast<DWORD_PTR>(&CSoundOut::WaveOutProc),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return 0;
    m_hWaveOut = hwo;
    // Held back until all three buffers are queued, so that no buffer can come
    // back before playback counts as running (it would drop out of circulation).
    waveOutPause(hwo);
    for (int i = 0; i < 3; ++i) {
        WAVEHDR& h = m_waveHdr[i];
        InitBufferHeader(h, m_pManager->m_pPlayBuf[i], i);
        const MMRESULT prepared = waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR));
        if (!QueueBufferOn(hwo, i)) {
            CloseAfterShortfall(hwo);
            return 0;
        }
        if (prepared != MMSYSERR_NOERROR) {
            waveOutReset(hwo);
            waveOutClose(hwo);
            return 0;
        }
    }
    m_hRunning = hwo;
    m_bPlaying = 1;
    waveOutRestart(hwo);
    return 1;
}

void CSoundOut::CloseAfterShortfall(HWAVEOUT hwo)
{
    Sleep(40);
    waveOutReset(hwo);
    waveOutClose(hwo);
}

int CSoundOut::Stop()
{
    const HWAVEOUT hwo = m_hRunning.exchange(nullptr);
    if (hwo == nullptr)
        return 0;
    std::lock_guard<std::mutex> device(m_deviceMutex);
    m_bPlaying = 0;
    Sleep(40);
    if (waveOutReset(hwo) != MMSYSERR_NOERROR)
        return 0;  // the device stays open
    waveOutClose(hwo);
    return 1;
}

int CSoundOut::QueueBuffer(int nIndex) { return QueueBufferOn(m_hWaveOut, nIndex); }

int CSoundOut::QueueBufferOn(HWAVEOUT hwo, int nIndex)
{
    BYTE* p = m_pManager->FillPlayBuffer(nIndex);
    if (p == nullptr)
        return 0;  // the header is left alone: a newer device may own it by now
    m_waveHdr[nIndex].lpData = reinterpret_cast<LPSTR>(p);
    waveOutWrite(hwo, &m_waveHdr[nIndex], sizeof(WAVEHDR));
    return 1;
}

void CSoundOut::WaveOutProc(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CSoundOut*>(dwInstance);
    if (uMsg == WOM_DONE) {
        if (self->m_bPlaying.load() == 0 || self->m_hRunning.load() != hwo)
            return;
        const auto* h = reinterpret_cast<const WAVEHDR*>(dwParam1);
        const auto index = static_cast<int>(h->dwUser);
        if (index < 0 || index > 2)
            return;
        if (!self->QueueBufferOn(hwo, index)) {
            // Stop only the device this callback belongs to.
            HWAVEOUT expected = hwo;
            if (self->m_hRunning.compare_exchange_strong(expected, nullptr)) {
                std::lock_guard<std::mutex> device(self->m_deviceMutex);
                self->m_bPlaying = 0;
                Sleep(40);
                if (waveOutReset(hwo) == MMSYSERR_NOERROR)
                    waveOutClose(hwo);
            }
        }
    } else if (uMsg == WOM_CLOSE) {
        for (WAVEHDR& h : self->m_waveHdr) {
            waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR));
            h.lpData = nullptr;
        }
    }
}
