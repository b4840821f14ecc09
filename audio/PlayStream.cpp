// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PlayStream.h"

#include "audio/SoundDevices.h"
#include "platform/core/Messages.h"

#include <algorithm>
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

CPlayStream::CPlayStream() = default;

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
    pThis->m_fill(pHdr->lpData, pThis->m_nFrames, pThis->m_format);
    waveOutWrite(hwo, pHdr, sizeof(WAVEHDR));
}

MMRESULT CPlayStream::Start(int nRate, Fill fill)
{
    return Start(nRate, std::string(), SampleFormat::S16,
                 [fill = std::move(fill)](void* pFrames, int nFrames, SampleFormat) {
                     fill(static_cast<int16_t*>(pFrames), nFrames);
                 });
}

MMRESULT CPlayStream::Start(int nRate, const std::string& device, SampleFormat format, FillBytes fill)
{
    if (m_bStarted)
        return MMSYSERR_NOERROR;
    m_nRate = nRate > 0 ? nRate : 48000;
    m_device = device;
    m_format = format;
    m_nFrames = StreamBufferFrames(m_nRate);
    for (auto& b : m_buffers)
        b.assign(static_cast<size_t>(m_nFrames) * 2 * BytesPerSample(format), 0);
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
    UINT nDevice = WAVE_MAPPER;
    if (!m_device.empty()) {
        const std::optional<UINT> id = SoundDevices::Find(false, m_device);
        if (!id)
            return MMSYSERR_BADDEVICEID;
        nDevice = *id;
    }
    const WAVEFORMATEXTENSIBLE fmt = MakeWaveFormat(m_format, static_cast<DWORD>(m_nRate), 2);
    m_bRunning = true;
    HWAVEOUT hOut = nullptr;
    const MMRESULT r =
        waveOutOpen(&hOut, nDevice, &fmt.Format, reinterpret_cast<DWORD_PTR>(&CALLBACK_Out),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | (m_device.empty() ? 0 : WAVE_OPEN_PINNED));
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
        h.lpData = m_buffers[i].data();
        h.dwBufferLength = static_cast<DWORD>(m_buffers[i].size());
        waveOutPrepareHeader(m_hOut, &h, sizeof(WAVEHDR));
        m_fill(m_buffers[i].data(), m_nFrames, m_format);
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
    const auto lost = [watch] {
        if (std::this_thread::get_id() != watch->device.load())
            return;
        watch->gone = true;
        watch->Look();
    };
    m_nLossListener = AddWaveLossListener(lost);
    // A chosen output is pinned: its loss is told with the device lists.
    m_nDeviceListener = m_device.empty() ? 0 : AddWaveDeviceListener(lost);
    const std::string device = m_device;
    std::weak_ptr<CPlayStream*> self = m_pSelf;
    m_watchThread = std::thread([watch, self, device] {
        pthread_setname_np(pthread_self(), "play-watch");
        std::unique_lock<std::mutex> lk(watch->mu);
        for (;;) {
            watch->cv.wait(lk, [&] { return watch->quit || watch->looking; });
            // A server that just went away is not back at once: a moment first.
            watch->cv.wait_for(lk, kServerRetry, [&] { return watch->quit; });
            if (watch->quit)
                break;
            lk.unlock();
            const bool present =
                device.empty() ? waveOutGetNumDevs() > 0 : SoundDevices::Find(false, device).has_value();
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
    if (m_nDeviceListener != 0)
        RemoveWaveDeviceListener(m_nDeviceListener);
    m_nDeviceListener = 0;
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
