// The common layer of the waveform-audio services: handle table, buffer
// queues, one worker thread per open device, the callbacks, and the reset,
// stop and close rules. The back end only moves bytes (WaveBackend.h).
#include "platform/waveaudio/WaveAudio.h"

#include "platform/core/Messages.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/pulse/PulseBackend.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<IWaveBackend*> g_pBackend{nullptr};
// Volume word of output device 0; applied in software to every played sample.
std::atomic<DWORD> g_outputVolume{0xFFFFFFFFu};

IWaveBackend& Backend()
{
    IWaveBackend* p = g_pBackend.load();
    return p != nullptr ? *p : PulseBackend();
}

constexpr auto kWorkerWait = std::chrono::seconds(10);

// Listeners told of devices whose stream the server dropped. Called under the
// lock, so that removing one waits for a call under way.
std::mutex g_lossMutex;
std::map<int, std::function<void()>> g_lossListeners;
int g_nextLossListener = 1;

void TellDeviceLost()
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    for (auto& [id, fn] : g_lossListeners)
        fn();
}

struct WaveDevice;
std::mutex g_tableMutex;
std::map<uintptr_t, std::shared_ptr<WaveDevice>> g_devices;
uintptr_t g_nextHandle = 0x100;

struct WaveDevice {
    bool input = false;
    std::unique_ptr<IWaveStream> stream;
    WAVEFORMATEX fmt{};
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    uintptr_t handle = 0;
    int chunkBytes = 0;
    int captureChunkBytes = 0; // what the stream asks for, 0 for chunkBytes
    std::vector<char> chunk;   // the worker's copy of the playback chunk it hands on

    std::mutex mu;
    std::condition_variable cv;
    std::deque<WAVEHDR*> queue;
    DWORD frontOffset = 0; // bytes of the front playback buffer already handed on
    bool started = false;  // capture only
    bool paused = false;   // playback only
    bool failed = false;
    bool resetRequested = false;
    bool stopRequested = false;
    bool closeRequested = false;
    uint64_t resetsDone = 0;
    uint64_t stopsDone = 0;
    bool closeNotified = false;
    bool exited = false;
    std::thread worker;
    std::thread::id workerId;

    void Notify(UINT msg, DWORD_PTR param1)
    {
        if (callback == 0)
            return;
        if (input) {
            auto fn = reinterpret_cast<WAVEINPROC>(callback);
            fn(reinterpret_cast<HWAVEIN>(handle), msg, instance, param1, 0);
        } else {
            auto fn = reinterpret_cast<WAVEOUTPROC>(callback);
            fn(reinterpret_cast<HWAVEOUT>(handle), msg, instance, param1, 0);
        }
    }

    // Hands back every queued buffer as done, in queue order; called with the
    // lock held, returns with it held.
    void ReturnAll(std::unique_lock<std::mutex>& lk)
    {
        std::deque<WAVEHDR*> done;
        done.swap(queue);
        frontOffset = 0;
        lk.unlock();
        for (WAVEHDR* h : done) {
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Notify(input ? WIM_DATA : WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
        }
        lk.lock();
    }

    // The stream failed for good (the server went away); listeners hear of
    // it once, unless the device is being closed anyway. Lock held.
    void MarkFailed(std::unique_lock<std::mutex>& lk)
    {
        if (failed)
            return;
        failed = true;
        if (closeRequested)
            return;
        lk.unlock();
        TellDeviceLost();
        lk.lock();
    }

    void Run();
    void RunStep(std::unique_lock<std::mutex>& lk);
};

std::shared_ptr<WaveDevice> Find(const void* h, bool input)
{
    std::lock_guard<std::mutex> lk(g_tableMutex);
    auto it = g_devices.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_devices.end() || it->second->input != input)
        return nullptr;
    return it->second;
}

void ScaleByVolume(int16_t* samples, int count, DWORD volume, int channels)
{
    const int64_t left = LOWORD(volume);
    const int64_t right = HIWORD(volume);
    if (left == 0xFFFF && right == 0xFFFF)
        return;
    for (int i = 0; i < count; ++i) {
        const int64_t v = (channels == 2 && (i & 1)) ? right : left;
        samples[i] = static_cast<int16_t>(samples[i] * v / 0xFFFF);
    }
}

void WaveDevice::RunStep(std::unique_lock<std::mutex>& lk)
{
    WAVEHDR* h = queue.front();
    if (input) {
        const DWORD chunk = static_cast<DWORD>(captureChunkBytes > 0 ? captureChunkBytes : chunkBytes);
        const DWORD want = std::min<DWORD>(chunk, h->dwBufferLength - h->dwBytesRecorded);
        char* dst = h->lpData + h->dwBytesRecorded;
        lk.unlock();
        // Only this thread takes buffers off the queue, so h stays ours.
        const int n = want == 0 ? 0 : stream->Read(dst, static_cast<int>(want));
        lk.lock();
        if (n < 0) {
            MarkFailed(lk);
            return;
        }
        h->dwBytesRecorded += static_cast<DWORD>(n);
        if (h->dwBytesRecorded >= h->dwBufferLength && !queue.empty() && queue.front() == h) {
            queue.pop_front();
            lk.unlock();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
            lk.lock();
        }
        return;
    }
    const DWORD left = h->dwBufferLength > frontOffset ? h->dwBufferLength - frontOffset : 0;
    const DWORD want = std::min<DWORD>(static_cast<DWORD>(chunkBytes), left) & ~1u;
    int n = 0;
    if (want > 0) {
        // The volume is applied to a copy: the buffer itself stays as filled.
        chunk.assign(h->lpData + frontOffset, h->lpData + frontOffset + want);
        ScaleByVolume(reinterpret_cast<int16_t*>(chunk.data()), static_cast<int>(want / 2), g_outputVolume.load(),
                      fmt.nChannels);
        lk.unlock();
        if (failed) {
            // The server is gone: keep the buffers moving at the pace they would
            // play, so the program goes on working without sound.
            const auto dur = std::chrono::microseconds(1000000LL * want / std::max<DWORD>(1, fmt.nAvgBytesPerSec));
            std::unique_lock<std::mutex> wait(mu);
            cv.wait_for(wait, dur, [&] { return resetRequested || closeRequested; });
            n = resetRequested || closeRequested ? 0 : static_cast<int>(want);
        } else {
            n = stream->Write(chunk.data(), static_cast<int>(want));
        }
        lk.lock();
        if (n < 0) {
            MarkFailed(lk);
            return;
        }
    }
    frontOffset += static_cast<DWORD>(n);
    if (frontOffset >= h->dwBufferLength && !queue.empty() && queue.front() == h) {
        queue.pop_front();
        frontOffset = 0;
        lk.unlock();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
        lk.lock();
    }
}

void WaveDevice::Run()
{
    Notify(input ? WIM_OPEN : WOM_OPEN, 0);
    std::unique_lock<std::mutex> lk(mu);
    for (;;) {
        if (closeRequested)
            break;
        if (resetRequested) {
            resetRequested = false;
            ReturnAll(lk);
            ++resetsDone;
            lk.unlock();
            NotifyWaiters();
            lk.lock();
            continue;
        }
        if (stopRequested) {
            stopRequested = false;
            if (!queue.empty() && queue.front()->dwBytesRecorded > 0) {
                WAVEHDR* h = queue.front();
                queue.pop_front();
                lk.unlock();
                h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
                Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
                lk.lock();
            }
            ++stopsDone;
            lk.unlock();
            NotifyWaiters();
            lk.lock();
            continue;
        }
        const bool canMove = !queue.empty() && (input ? started && !failed : !paused);
        if (canMove) {
            RunStep(lk);
            continue;
        }
        cv.wait(lk);
    }
    const bool notify = !closeNotified;
    closeNotified = true;
    lk.unlock();
    if (notify)
        Notify(input ? WIM_CLOSE : WOM_CLOSE, 0);
    {
        std::lock_guard<std::mutex> table(g_tableMutex);
        g_devices.erase(handle);
    }
    lk.lock();
    exited = true;
    lk.unlock();
    NotifyWaiters();
}

bool ValidFormat(const WAVEFORMATEX* f)
{
    return f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16 && (f->nChannels == 1 || f->nChannels == 2) &&
           f->nBlockAlign == f->nChannels * 2 && f->nSamplesPerSec >= 1000 && f->nSamplesPerSec <= 192000;
}

MMRESULT Open(bool input, void** phandle, UINT deviceId, const WAVEFORMATEX* pwfx, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags)
{
    if (phandle == nullptr || pwfx == nullptr)
        return MMSYSERR_INVALPARAM;
    const DWORD kind = flags & 0x00070000;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    if (!ValidFormat(pwfx))
        return WAVERR_BADFORMAT;
    MMRESULT err = MMSYSERR_ERROR;
    std::unique_ptr<IWaveStream> stream =
        input ? Backend().OpenInput(deviceId, *pwfx, &err) : Backend().OpenOutput(deviceId, *pwfx, &err);
    if (!stream)
        return err == MMSYSERR_NOERROR ? MMSYSERR_ERROR : err;
    auto dev = std::make_shared<WaveDevice>();
    dev->input = input;
    dev->stream = std::move(stream);
    dev->fmt = *pwfx;
    dev->callback = kind == CALLBACK_FUNCTION ? callback : 0;
    dev->instance = instance;
    dev->chunkBytes =
        std::max<int>(pwfx->nBlockAlign, static_cast<int>(pwfx->nSamplesPerSec / 100) * pwfx->nBlockAlign);
    dev->captureChunkBytes = dev->stream->CaptureChunkBytes();
    {
        std::lock_guard<std::mutex> lk(g_tableMutex);
        dev->handle = g_nextHandle;
        g_nextHandle += 0x10;
        g_devices[dev->handle] = dev;
    }
    *phandle = reinterpret_cast<void*>(dev->handle);
    std::lock_guard<std::mutex> lk(dev->mu);
    dev->worker = std::thread([dev] { dev->Run(); });
    dev->workerId = dev->worker.get_id();
    return MMSYSERR_NOERROR;
}

bool OnWorker(WaveDevice& d)
{
    std::lock_guard<std::mutex> lk(d.mu);
    return d.workerId == std::this_thread::get_id();
}

MMRESULT PrepareHeader(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    if (!Find(h, input))
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT UnprepareHeader(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    auto d = Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lk(d->mu);
    if (std::find(d->queue.begin(), d->queue.end(), pwh) != d->queue.end())
        return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Enqueue(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    auto d = Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || pwh->lpData == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    if (!(pwh->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        if (d->closeRequested)
            return MMSYSERR_INVALHANDLE;
        if (std::find(d->queue.begin(), d->queue.end(), pwh) != d->queue.end())
            return WAVERR_STILLPLAYING;
        pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        if (input)
            pwh->dwBytesRecorded = 0;
        d->queue.push_back(pwh);
    }
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}

// Asks the worker to do something and waits until it is done; on the worker
// itself (a call from inside the callback) the work is done at once.
template <typename Inline>
void WorkerRound(WaveDevice& d, bool WaveDevice::*flag, uint64_t WaveDevice::*counter, Inline inlineWork)
{
    if (OnWorker(d)) {
        std::unique_lock<std::mutex> lk(d.mu);
        inlineWork(lk);
        return;
    }
    uint64_t target;
    {
        std::lock_guard<std::mutex> lk(d.mu);
        d.*flag = true;
        target = d.*counter + 1;
    }
    d.stream->Interrupt();
    d.cv.notify_all();
    UiWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lk(d.mu);
            return d.*counter >= target || d.exited;
        },
        kWorkerWait);
}

MMRESULT Reset(const void* h, bool input)
{
    auto d = Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (input) {
        std::lock_guard<std::mutex> lk(d->mu);
        d->started = false;
    }
    if (input)
        d->stream->Stop();
    // A stream the server dropped has nothing left to drop.
    const bool flushed = d->stream->Reset() || d->stream->Lost();
    // The queued buffers are ours to hand back whatever the stream did, so
    // that the device can be closed even when its own reset failed.
    WorkerRound(*d, &WaveDevice::resetRequested, &WaveDevice::resetsDone,
                [&](std::unique_lock<std::mutex>& lk) { d->ReturnAll(lk); });
    return flushed ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT Close(const void* h, bool input)
{
    auto d = Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    const bool onWorker = OnWorker(*d);
    {
        std::lock_guard<std::mutex> lk(d->mu);
        if (!d->queue.empty())
            return WAVERR_STILLPLAYING;
        if (d->closeRequested)
            return MMSYSERR_INVALHANDLE;
        d->closeRequested = true;
        if (onWorker)
            d->closeNotified = true;
    }
    d->stream->Interrupt();
    d->cv.notify_all();
    if (onWorker) {
        // Closed from inside its own callback: the close message goes out now,
        // and the worker ends by itself once the callback returns, with no
        // further callback.
        d->Notify(input ? WIM_CLOSE : WOM_CLOSE, 0);
        d->worker.detach();
        return MMSYSERR_NOERROR;
    }
    UiWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lk(d->mu);
            return d->exited;
        },
        kWorkerWait);
    bool exited;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        exited = d->exited;
    }
    if (exited) {
        d->worker.join();
    } else {
        // Stuck in a callback: let it finish on its own, with no close
        // message after the caller has moved on.
        {
            std::lock_guard<std::mutex> lk(d->mu);
            d->closeNotified = true;
        }
        d->worker.detach();
        std::lock_guard<std::mutex> table(g_tableMutex);
        g_devices.erase(d->handle);
    }
    return MMSYSERR_NOERROR;
}

} // namespace

int WaveQueuedBuffers(const void* hDevice)
{
    std::shared_ptr<WaveDevice> d;
    {
        std::lock_guard<std::mutex> lk(g_tableMutex);
        auto it = g_devices.find(reinterpret_cast<uintptr_t>(hDevice));
        if (it == g_devices.end())
            return -1;
        d = it->second;
    }
    std::lock_guard<std::mutex> lk(d->mu);
    return static_cast<int>(d->queue.size());
}

namespace {
std::mutex g_clientMutex;
std::string g_clientName = "SoundLab";
std::string g_clientIcon;
} // namespace

void SetWaveClientName(const char* pszName, const char* pszIconName)
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    g_clientName = pszName != nullptr && *pszName != 0 ? pszName : "SoundLab";
    g_clientIcon = pszIconName != nullptr ? pszIconName : "";
}

std::string WaveClientName()
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    return g_clientName;
}

std::string WaveClientIconName()
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    return g_clientIcon;
}

int AddWaveLossListener(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    const int id = g_nextLossListener++;
    g_lossListeners[id] = std::move(fn);
    return id;
}

void RemoveWaveLossListener(int id)
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    g_lossListeners.erase(id);
}

void SetWaveBackend(IWaveBackend* pBackend)
{
    g_pBackend.store(pBackend);
}
IWaveBackend* GetWaveBackend()
{
    return g_pBackend.load();
}

UINT waveInGetNumDevs()
{
    return Backend().InputDeviceCount();
}

MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic)
{
    if (pwic == nullptr || cbwic < sizeof(WAVEINCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(pwic, 0, sizeof(WAVEINCAPSA));
    if (uDeviceID >= Backend().InputDeviceCount())
        return MMSYSERR_BADDEVICEID;
    return Backend().InputDeviceCaps(static_cast<UINT>(uDeviceID), pwic) ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen)
{
    return Open(true, reinterpret_cast<void**>(phwi), uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return PrepareHeader(hwi, true, pwh, cbwh);
}
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return UnprepareHeader(hwi, true, pwh, cbwh);
}
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return Enqueue(hwi, true, pwh, cbwh);
}

MMRESULT waveInStart(HWAVEIN hwi)
{
    auto d = Find(hwi, true);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!d->stream->Start())
        return MMSYSERR_ERROR;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        d->started = true;
    }
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN hwi)
{
    auto d = Find(hwi, true);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!d->stream->Stop() && !d->stream->Lost())
        return MMSYSERR_ERROR;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        d->started = false;
    }
    // The buffer being filled comes back with what it holds; empty ones stay queued.
    WorkerRound(*d, &WaveDevice::stopRequested, &WaveDevice::stopsDone, [&](std::unique_lock<std::mutex>& lk) {
        if (!d->queue.empty() && d->queue.front()->dwBytesRecorded > 0) {
            WAVEHDR* h = d->queue.front();
            d->queue.pop_front();
            lk.unlock();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            d->Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
            lk.lock();
        }
    });
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN hwi)
{
    return Reset(hwi, true);
}
MMRESULT waveInClose(HWAVEIN hwi)
{
    return Close(hwi, true);
}

UINT waveOutGetNumDevs()
{
    return Backend().OutputDeviceCount();
}

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen)
{
    return Open(false, reinterpret_cast<void**>(phwo), uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return PrepareHeader(hwo, false, pwh, cbwh);
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return UnprepareHeader(hwo, false, pwh, cbwh);
}
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return Enqueue(hwo, false, pwh, cbwh);
}
MMRESULT waveOutReset(HWAVEOUT hwo)
{
    return Reset(hwo, false);
}

MMRESULT waveOutPause(HWAVEOUT hwo)
{
    auto d = Find(hwo, false);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->mu);
    d->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    auto d = Find(hwo, false);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        d->paused = false;
    }
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}
MMRESULT waveOutClose(HWAVEOUT hwo)
{
    return Close(hwo, false);
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume)
{
    if (pdwVolume == nullptr)
        return MMSYSERR_INVALPARAM;
    if (hwo != nullptr && !Find(hwo, false))
        return MMSYSERR_INVALHANDLE;
    if (hwo == nullptr && Backend().OutputDeviceCount() == 0)
        return MMSYSERR_NODRIVER;
    *pdwVolume = g_outputVolume.load();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    if (hwo != nullptr && !Find(hwo, false))
        return MMSYSERR_INVALHANDLE;
    g_outputVolume.store(dwVolume);
    return MMSYSERR_NOERROR;
}
