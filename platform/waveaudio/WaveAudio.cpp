// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform-audio services as the program calls them (waveIn*, waveOut*):
// argument checks and the device operations. The open devices and their
// worker threads are in WaveDevice.cpp, the handle table in
// WaveDeviceTable.cpp, the loss listeners in WaveLossListeners.cpp, the back
// end's choice and the client name in WaveBackend.cpp.
#include "platform/waveaudio/WaveAudio.h"

#include "platform/core/Messages.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/WaveDevice.h"
#include "platform/waveaudio/WaveDeviceTable.h"
#include "platform/waveaudio/WaveFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Checks the arguments of the waveform calls, finds the open device by handle and direction, and
// passes the work to its stream, queue or worker thread. Open gets a stream from the active back
// end, wraps it in a WaveDevice and starts the worker. Headers are then prepared, queued by
// Enqueue and handed back through the callback. The device mutex guards the queue and the started,
// paused and closing flags shared with the worker, and the condition variable wakes it when there
// is something new to do. Close refuses while buffers are queued, so a caller resets first.
MMRESULT Open(bool input, void** phandle, UINT deviceId, const WAVEFORMATEX* pwfx, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags)
{
    if (phandle == nullptr || pwfx == nullptr)
        return MMSYSERR_INVALPARAM;
    // Only the callback kind is compared, so flags outside the mask, such as WAVE_OPEN_PINNED,
    // pass this check. A kind other than function or none is refused.
    const DWORD kind = flags & 0x00070000;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    const std::optional<WaveStreamFormat> format = DecodeWaveFormat(*pwfx);
    if (!format)
        return WAVERR_BADFORMAT;
    MMRESULT err = MMSYSERR_ERROR;
    IWaveBackend& backend = ActiveWaveBackend();
    std::unique_ptr<IWaveStream> stream = (flags & WAVE_OPEN_PINNED) != 0
                                              ? backend.OpenPinned(input, deviceId, *pwfx, &err)
                                          : input ? backend.OpenInput(deviceId, *pwfx, &err)
                                                  : backend.OpenOutput(deviceId, *pwfx, &err);
    // A missing stream must not be reported as success, even if the back end left err at no error.
    if (!stream)
        return err == MMSYSERR_NOERROR ? MMSYSERR_ERROR : err;
    auto dev = std::make_shared<WaveDevice>();
    dev->input = input;
    dev->pinned = (flags & WAVE_OPEN_PINNED) != 0;
    dev->stream = std::move(stream);
    dev->fmt = *pwfx;
    dev->format = *format;
    dev->callback = kind == CALLBACK_FUNCTION ? callback : 0;
    dev->instance = instance;
    // About 10 ms of audio in whole frames: at 44100 Hz with 4-byte frames, 441 * 4 = 1764 bytes.
    // A rate below 100 divides to 0, so one frame is the least.
    dev->chunkBytes =
        std::max<int>(pwfx->nBlockAlign, static_cast<int>(pwfx->nSamplesPerSec / 100) * pwfx->nBlockAlign);
    dev->captureChunkBytes = dev->stream->CaptureChunkBytes();
    *phandle = reinterpret_cast<void*>(WaveDeviceTable::Add(dev));
    // The worker starts last: the device is filled in, listed in the table and its handle stored
    // for the caller before a callback can come from the new thread.
    dev->StartWorker(dev);
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceDetails(bool input, UINT id, WaveDeviceDetails* pDetails)
{
    if (pDetails == nullptr)
        return MMSYSERR_INVALPARAM;
    *pDetails = WaveDeviceDetails{};
    IWaveBackend& backend = ActiveWaveBackend();
    const UINT count = input ? backend.InputDeviceCount() : backend.OutputDeviceCount();
    // With two devices, id 2 is a bad id; with none, every id gives no driver instead.
    if (id >= count)
        return count == 0 ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    // The list may have changed between the two questions.
    return backend.DeviceDetails(input, id, pDetails) ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

// The caps record's standard-format bits: the 16-bit ones at 11025, 22050,
// 44100 and 48000 Hz that the device takes.
DWORD StandardFormats(const WaveDeviceDetails& d)
{
    if ((d.sampleKinds & WAVE_SAMPLES_S16) == 0)
        return 0;
    DWORD bits = 0;
    const auto takes = [&](DWORD rate) { return std::find(d.rates.begin(), d.rates.end(), rate) != d.rates.end(); };
    // A device with two or more channels gets the stereo bit alone, not the mono one as well.
    // Stereo at 44100 and 48000 Hz gives 0x0800 | 0x8000 = 0x8800.
    if (takes(11025))
        bits |= d.channels >= 2 ? WAVE_FORMAT_1S16 : WAVE_FORMAT_1M16;
    if (takes(22050))
        bits |= d.channels >= 2 ? WAVE_FORMAT_2S16 : WAVE_FORMAT_2M16;
    if (takes(44100))
        bits |= d.channels >= 2 ? WAVE_FORMAT_4S16 : WAVE_FORMAT_4M16;
    if (takes(48000))
        bits |= d.channels >= 2 ? WAVE_FORMAT_48S16 : WAVE_FORMAT_48M16;
    return bits;
}

// Preparing only sets a flag, which Enqueue later demands, so doing it twice changes nothing. The
// handle must be open in the same direction, but the device itself is not touched.
MMRESULT PrepareHeader(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    if (!WaveDeviceTable::Find(h, input))
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT UnprepareHeader(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    auto d = WaveDeviceTable::Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    // The worker shares the queue, so the search needs the lock. Headers are matched by address,
    // and one still queued keeps its prepared flag.
    std::lock_guard<std::mutex> lk(d->mu);
    if (std::find(d->queue.begin(), d->queue.end(), pwh) != d->queue.end())
        return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Enqueue(const void* h, bool input, LPWAVEHDR pwh, UINT cb)
{
    auto d = WaveDeviceTable::Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || pwh->lpData == nullptr || (cb != sizeof(WAVEHDR) && cb != WAVEHDR_PLATFORM_SIZE))
        return MMSYSERR_INVALPARAM;
    if (!(pwh->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    {
        // Close tests for an empty queue and sets closeRequested under this same lock, so no
        // buffer can slip in after Close has found the queue empty.
        std::lock_guard<std::mutex> lk(d->mu);
        if (d->closeRequested)
            return MMSYSERR_INVALHANDLE;
        if (std::find(d->queue.begin(), d->queue.end(), pwh) != d->queue.end())
            return WAVERR_STILLPLAYING;
        // A reused header still carries the done flag from its last round. Both flags are set
        // before the push, while the worker cannot yet see the buffer.
        pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        // waveInStop takes a count above 0 to mean a partly filled buffer, so a count left from
        // earlier use must go.
        if (input)
            pwh->dwBytesRecorded = 0;
        d->queue.push_back(pwh);
    }
    d->cv.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT Reset(const void* h, bool input)
{
    auto d = WaveDeviceTable::Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    // Capture is marked stopped before the stream is, so the worker does not find it still started
    // once the stream has halted. The result of Stop is not used; only the drop below decides what
    // is returned.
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
    d->WorkerRound(&WaveDevice::resetRequested, &WaveDevice::resetsDone,
                   [&](std::unique_lock<std::mutex>& lk) { d->ReturnAll(lk); });
    return flushed ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

// Closes a device whose queue is empty, by one of three ways: called on the worker itself, after
// the worker has ended, or after the wait for it has run out.
MMRESULT Close(const void* h, bool input)
{
    auto d = WaveDeviceTable::Find(h, input);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    const bool onWorker = d->OnWorker();
    {
        std::lock_guard<std::mutex> lk(d->mu);
        if (!d->queue.empty())
            return WAVERR_STILLPLAYING;
        // A second close, while the first is still under way, finds the handle already invalid.
        if (d->closeRequested)
            return MMSYSERR_INVALHANDLE;
        d->closeRequested = true;
        if (onWorker)
            d->closeNotified = true;
    }
    // The worker may be blocked in the stream or waiting on the condition variable, so both are
    // woken to make it notice the close request.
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
    // The mutex is held only for each look at exited, not across the wait, since the worker needs
    // it to make progress. A callback that sends a message to the user-interface thread can still
    // finish.
    UiWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lk(d->mu);
            return d->exited;
        },
        WaveDevice::kWorkerWait);
    bool exited;
    {
        // The wait also ends when its time runs out, so exited is read again to tell the two cases
        // apart.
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
        // A joinable std::thread must be joined or detached before it is destroyed, and a join
        // here could block for as long as the callback does. Removing the table entry makes later
        // calls with this handle fail at once.
        d->worker.detach();
        WaveDeviceTable::Remove(d->handle);
    }
    return MMSYSERR_NOERROR;
}

} // namespace

UINT waveInGetNumDevs()
{
    return ActiveWaveBackend().InputDeviceCount();
}

MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic)
{
    if (pwic == nullptr || cbwic < sizeof(WAVEINCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(pwic, 0, sizeof(WAVEINCAPSA));
    // The full-width id is compared before the cast, so a large value cannot wrap round to a valid
    // device. The record is already zeroed when this fails.
    if (uDeviceID >= ActiveWaveBackend().InputDeviceCount())
        return MMSYSERR_BADDEVICEID;
    return ActiveWaveBackend().InputDeviceCaps(static_cast<UINT>(uDeviceID), pwic) ? MMSYSERR_NOERROR
                                                                                   : MMSYSERR_NODRIVER;
}

MMRESULT waveInGetDeviceDetails(UINT uDeviceID, WaveDeviceDetails* pDetails)
{
    return DeviceDetails(true, uDeviceID, pDetails);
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
    auto d = WaveDeviceTable::Find(hwi, true);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    // The stream starts first, so a failure leaves the started flag as it was and the worker is
    // not woken.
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
    auto d = WaveDeviceTable::Find(hwi, true);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    // A failed stop is an error only while the stream is alive; a lost one goes on, so its partly
    // filled buffer still comes back.
    if (!d->stream->Stop() && !d->stream->Lost())
        return MMSYSERR_ERROR;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        d->started = false;
    }
    // The buffer being filled comes back with what it holds; empty ones stay queued.
    d->WorkerRound(&WaveDevice::stopRequested, &WaveDevice::stopsDone, [&](std::unique_lock<std::mutex>& lk) {
        // Only the front buffer can be partly filled. With 1764 bytes in the first and 0 in the
        // second, the first is returned and the second waits for the next start.
        if (!d->queue.empty() && d->queue.front()->dwBytesRecorded > 0) {
            WAVEHDR* h = d->queue.front();
            d->queue.pop_front();
            // The callback may queue the buffer again, and Enqueue takes this same non-recursive
            // mutex, so holding it across Notify would deadlock. The header leaves the queue
            // first, or Enqueue would refuse it as still playing.
            lk.unlock();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            d->Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
            // WorkerRound lent the lock in its held state and gets it back that way.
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
    return ActiveWaveBackend().OutputDeviceCount();
}

MMRESULT waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc)
{
    if (pwoc == nullptr || cbwoc < sizeof(WAVEOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(pwoc, 0, sizeof(WAVEOUTCAPSA));
    // The id is narrowed to UINT below; without this test, 0x100000000 would turn into device 0.
    if (uDeviceID > UINT_MAX)
        return MMSYSERR_BADDEVICEID;
    WaveDeviceDetails d;
    if (const MMRESULT r = DeviceDetails(false, static_cast<UINT>(uDeviceID), &d); r != MMSYSERR_NOERROR)
        return r;
    pwoc->vDriverVersion = 0x0100;
    // The description shown to users is preferred, with the server's own name as the fallback when
    // it is empty.
    CopyDeviceName(pwoc->szPname, sizeof(pwoc->szPname), d.description.empty() ? d.name : d.description);
    pwoc->dwFormats = StandardFormats(d);
    pwoc->wChannels = d.channels;
    pwoc->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetDeviceDetails(UINT uDeviceID, WaveDeviceDetails* pDetails)
{
    return DeviceDetails(false, uDeviceID, pDetails);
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

// Pausing only sets a flag for the worker: queued buffers stay queued and the stream is not
// called, so nothing needs waking.
MMRESULT waveOutPause(HWAVEOUT hwo)
{
    auto d = WaveDeviceTable::Find(hwo, false);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(d->mu);
    d->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    auto d = WaveDeviceTable::Find(hwo, false);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lk(d->mu);
        d->paused = false;
    }
    // Notified after the lock is released, so the woken worker need not wait for it.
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
    // A null handle is allowed and stands for the default output, which then needs at least one
    // device to exist. An open handle skips that count.
    if (hwo != nullptr && !WaveDeviceTable::Find(hwo, false))
        return MMSYSERR_INVALHANDLE;
    if (hwo == nullptr && ActiveWaveBackend().OutputDeviceCount() == 0)
        return MMSYSERR_NODRIVER;
    *pdwVolume = WaveDevice::s_outputVolume.load();
    return MMSYSERR_NOERROR;
}

// The word is static, so setting it through one handle changes what every output handle reads
// back. With a null handle it is stored even when no device is present, unlike the reading call.
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    if (hwo != nullptr && !WaveDeviceTable::Find(hwo, false))
        return MMSYSERR_INVALHANDLE;
    WaveDevice::s_outputVolume.store(dwVolume);
    return MMSYSERR_NOERROR;
}
