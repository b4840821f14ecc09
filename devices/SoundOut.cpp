#include "devices/SoundOut.h"

#include "audio/AudioManager.h"
#include "devices/DeviceHelpers.h"
#include "platform/core/Messages.h"
#include "platform/wnd/MessageBox.h"

#include <cstring>

namespace {
// Longest wait for a stop or callback under way on the callback thread; each
// of its steps is bounded, so this is never reached in practice.
constexpr auto kStopWait = std::chrono::seconds(5);
} // namespace

CSoundOut::CSoundOut(CAudioManager* pManager) : m_pManager(pManager) {}

CSoundOut::~CSoundOut()
{
    Stop();
    UiWaitUntil([this] { return m_nStopping.load() == 0; }, kStopWait);
    CloseLeftOpen();
    UiWaitUntil([this] { return m_nInCallback.load() == 0; }, kStopWait);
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
    return StartDevice(true);
}

int CSoundOut::StartQuietly()
{
    return StartDevice(false);
}

int CSoundOut::StartDevice(bool bReport)
{
    if (m_bStarting || m_nUiStops > 0 || m_hRunning.load() != nullptr || m_bPlaying.load() == 1)
        return 0;
    m_bStarting = true;
    // A stop claimed by the callback thread may still be closing the last
    // device, with these headers.
    UiWaitUntil([this] { return m_nStopping.load() == 0; }, kStopWait);
    CloseLeftOpen();
    const int result = [&] {
        std::memcpy(&m_wfx, m_pManager->GetFormat(AUDIO_DIR_PLAY), sizeof(WAVEFORMATEX));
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
        {
            std::lock_guard<std::mutex> lk(m_hdrMutex);
            m_hHeaderOwner = hwo;
            for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
                InitBufferHeader(m_waveHdr[i], m_pManager->m_pPlayBuf[i], i);
                prepared[i] = waveOutPrepareHeader(hwo, &m_waveHdr[i], sizeof(WAVEHDR));
            }
        }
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
        m_hRunning = hwo;
        m_bPlaying = 1;
        waveOutRestart(hwo);
        return 1;
    }();
    m_bStarting = false;
    return result;
}

int CSoundOut::Stop()
{
    return ClaimAndStop(nullptr);
}

int CSoundOut::ClaimAndStop(HWAVEOUT hOnly)
{
    // Counted before the claim, so that whoever sees the device unclaimed also
    // sees the stop under way.
    const bool onUi = IsUiThread();
    if (onUi)
        ++m_nUiStops;
    m_nStopping.fetch_add(1);
    HWAVEOUT hwo = m_hRunning.load();
    const bool claimed =
        hwo != nullptr && (hOnly == nullptr || hOnly == hwo) && m_hRunning.compare_exchange_strong(hwo, nullptr);
    const int result = claimed ? StopDevice(hwo) : 0;
    if (onUi)
        --m_nUiStops;
    m_nStopping.fetch_sub(1);
    NotifyWaiters();
    return result;
}

int CSoundOut::StopDevice(HWAVEOUT hwo)
{
    // Buffers that come back from now on are not refilled.
    m_bPlaying = 0;
    Sleep(40);
    if (waveOutReset(hwo) != MMSYSERR_NOERROR) {
        m_hLeftOpen = hwo;
        return 0; // the device stays open
    }
    waveOutClose(hwo);
    return 1;
}

void CSoundOut::CloseLeftOpen()
{
    const HWAVEOUT hwo = m_hLeftOpen.exchange(nullptr);
    if (hwo == nullptr)
        return;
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
    self->m_nInCallback.fetch_add(1);
    if (uMsg == WOM_DONE) {
        const auto* h = reinterpret_cast<const WAVEHDR*>(dwParam1);
        const auto index = static_cast<int>(h->dwUser);
        if (self->m_bPlaying.load() != 0 && self->m_hRunning.load() == hwo && index >= 0 &&
            index < AUDIO_BUFFER_COUNT && !self->QueueBufferOn(hwo, index)) {
            // Nothing more to play: stop only the device this callback belongs
            // to (the manager may have stopped it already at the end of a file).
            self->ClaimAndStop(hwo);
        }
    } else if (uMsg == WOM_CLOSE) {
        std::lock_guard<std::mutex> lk(self->m_hdrMutex);
        if (self->m_hHeaderOwner == hwo) {
            for (WAVEHDR& h : self->m_waveHdr) {
                waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR));
                h.lpData = nullptr;
            }
            self->m_hHeaderOwner = nullptr;
        }
    }
    // The last touch of the device object: its destructor may go ahead now.
    self->m_nInCallback.fetch_sub(1);
    NotifyWaiters();
}
