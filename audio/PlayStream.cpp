// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PlayStream.h"

#include "platform/core/Messages.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <utility>

namespace {

// How often a stream whose server went away looks for it; with the server's
// own start this brings the sound back within about a second.
constexpr auto kServerRetry = std::chrono::milliseconds(500);
// How long Stop waits for the watch thread; one still asking a stalled server
// is left to end by itself.
constexpr auto kWatchEndWait = std::chrono::milliseconds(300);

} // namespace

struct CPlayStream::Watch {
    std::mutex mu;
    std::condition_variable cv;
    bool looking = false; // the server went away: look for it
    bool quit = false;
    bool ended = false;
    // Set from the loss until the device is open again.
    std::atomic<bool> gone{false};
    // The open device's worker thread, which is the one that tells of its loss.
    std::atomic<std::thread::id> device{};

    void Look()
    {
        {
            std::lock_guard<std::mutex> lk(mu);
            looking = true;
        }
        cv.notify_all();
    }
};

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
    if (uMsg == WOM_OPEN && pThis->m_pWatch)
        pThis->m_pWatch->device.store(std::this_thread::get_id());
    if (uMsg != WOM_DONE || !pThis->m_bRunning.load())
        return;
    auto* pHdr = reinterpret_cast<WAVEHDR*>(dwParam1);
    pThis->m_fill(reinterpret_cast<int16_t*>(pHdr->lpData), kBufferFrames);
    waveOutWrite(hwo, pHdr, sizeof(WAVEHDR));
}

MMRESULT CPlayStream::Start(int nRate, Fill fill)
{
    if (m_bStarted)
        return MMSYSERR_NOERROR;
    m_nRate = nRate > 0 ? nRate : 48000;
    m_fill = std::move(fill);
    m_nReopens = 0;
    StartWatch();
    const MMRESULT r = Open();
    if (r != MMSYSERR_NOERROR) {
        StopWatch();
        return r;
    }
    m_bStarted = true;
    return MMSYSERR_NOERROR;
}

MMRESULT CPlayStream::Open()
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = static_cast<DWORD>(m_nRate);
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * 4;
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
    m_bStarted = false;
    StopWatch();
    Close();
}

void CPlayStream::Close()
{
    if (m_hOut == nullptr)
        return;
    // Cleared first, so that the buffers the reset hands back are not
    // queued again. A device whose server went away resets and closes
    // without asking it.
    m_bRunning = false;
    waveOutReset(m_hOut);
    for (WAVEHDR& h : m_headers)
        waveOutUnprepareHeader(m_hOut, &h, sizeof(WAVEHDR));
    waveOutClose(m_hOut);
    m_hOut = nullptr;
}

bool CPlayStream::IsServerGone() const
{
    return m_bStarted && m_pWatch && m_pWatch->gone.load();
}

void CPlayStream::Reopen()
{
    if (!m_bStarted)
        return;
    Close();
    if (Open() == MMSYSERR_NOERROR) {
        ++m_nReopens;
        m_pWatch->gone = false;
    } else {
        m_pWatch->Look(); // gone again before we got to it
    }
}

void CPlayStream::StartWatch()
{
    m_pWatch = std::make_shared<Watch>();
    m_pSelf = std::make_shared<CPlayStream*>(this);
    std::shared_ptr<Watch> watch = m_pWatch;
    // Every lost device is told on its own worker thread: the one that is
    // this stream's is known by that thread.
    m_nLossListener = AddWaveLossListener([watch] {
        if (std::this_thread::get_id() != watch->device.load())
            return;
        watch->gone = true;
        watch->Look();
    });
    std::weak_ptr<CPlayStream*> self = m_pSelf;
    m_watchThread = std::thread([watch, self] {
        pthread_setname_np(pthread_self(), "play-watch");
        std::unique_lock<std::mutex> lk(watch->mu);
        for (;;) {
            watch->cv.wait(lk, [&] { return watch->quit || watch->looking; });
            // A server that just went away is not back at once: a moment first.
            watch->cv.wait_for(lk, kServerRetry, [&] { return watch->quit; });
            if (watch->quit)
                break;
            lk.unlock();
            const bool present = waveOutGetNumDevs() > 0;
            lk.lock();
            if (!present || watch->quit)
                continue;
            watch->looking = false;
            lk.unlock();
            PostToUiThread([self] {
                if (auto p = self.lock())
                    (*p)->Reopen();
            });
            lk.lock();
        }
        watch->ended = true;
        lk.unlock();
        NotifyWaiters();
    });
}

void CPlayStream::StopWatch()
{
    if (!m_pWatch)
        return;
    RemoveWaveLossListener(m_nLossListener);
    m_pSelf.reset();
    std::shared_ptr<Watch> watch = m_pWatch;
    {
        std::lock_guard<std::mutex> lk(watch->mu);
        watch->quit = true;
    }
    watch->cv.notify_all();
    if (m_watchThread.joinable()) {
        const bool ended = UiWaitUntil(
            [watch] {
                std::lock_guard<std::mutex> lk(watch->mu);
                return watch->ended;
            },
            kWatchEndWait);
        if (ended)
            m_watchThread.join();
        else
            m_watchThread.detach(); // still asking a stalled server; it ends by itself
    }
    // m_pWatch stays while the device may still tell its worker's id.
}
