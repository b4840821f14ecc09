// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/WaveDevice.h"

#include "platform/core/Messages.h"
#include "platform/waveaudio/WaveDeviceTable.h"
#include "platform/waveaudio/WaveLossListeners.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

// Moves queued buffers between the program and a stream, on one worker thread for each device. Run
// loops under mu and looks at requests first, close before reset before stop, and only then has
// RunStep move one chunk of the front buffer. Other threads ask through WorkerRound, which sets a
// flag and waits for a counter to move on. The worker lets go of mu around stream reads and writes
// and around callbacks, so whatever it knew of the queue must be checked again once it holds the
// lock.
std::atomic<DWORD> WaveDevice::s_outputVolume{0xFFFFFFFFu};

namespace {

// Scales the samples of whole frames in place by the volume word: 16-bit and
// 24-bit ones in integers, as the word's steps of 1/65535, float ones by the
// same fraction.
void ScaleByVolume(char* bytes, size_t size, DWORD volume, const WaveStreamFormat& f)
{
    const int64_t left = LOWORD(volume);
    const int64_t right = HIWORD(volume);
    // Full volume on both sides changes nothing, so the samples keep their exact bits.
    if (left == 0xFFFF && right == 0xFFFF)
        return;
    const size_t count = size / f.bytesPerSample;
    for (size_t i = 0; i < count; ++i) {
        // Samples are interleaved, so in stereo the odd ones are right, counted from a start on a
        // frame boundary. Mono goes by the left volume.
        const int64_t v = (f.channels == 2 && (i & 1)) ? right : left;
        char* p = bytes + i * f.bytesPerSample;
        if (f.kind == WaveSampleKind::S16) {
            int16_t s;
            std::memcpy(&s, p, 2);
            // The product is taken in 64 bits and the quotient is cut towards zero: -32768 at
            // volume 32768 gives -16384. The result is never larger than s in magnitude, so it
            // fits 16 bits again.
            s = static_cast<int16_t>(s * v / 0xFFFF);
            std::memcpy(p, &s, 2);
        } else if (f.kind == WaveSampleKind::S24) {
            // Each byte goes through uint8_t first, as a signed char of 0x80 or more would
            // otherwise fill the upper bits with ones.
            const auto u = static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
                           static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16;
            // Moves the 24-bit sign into bit 31 and back down to extend it: 0xFFFFFF becomes
            // 0xFFFFFF00 and then -1.
            const int32_t s = static_cast<int32_t>(u << 8) >> 8;
            const auto scaled = static_cast<int32_t>(s * v / 0xFFFF);
            p[0] = static_cast<char>(scaled & 0xFF);
            p[1] = static_cast<char>((scaled >> 8) & 0xFF);
            p[2] = static_cast<char>((scaled >> 16) & 0xFF);
        } else {
            float s;
            std::memcpy(&s, p, 4);
            s = static_cast<float>(s * static_cast<double>(v) / 0xFFFF);
            std::memcpy(p, &s, 4);
        }
    }
}

} // namespace

// Runs the callback on the calling thread. mu must be free, since the callback may call into the
// device again and mu cannot be locked twice by one thread.
void WaveDevice::Notify(UINT msg, DWORD_PTR param1)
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

void WaveDevice::ReturnAll(std::unique_lock<std::mutex>& lk)
{
    std::deque<WAVEHDR*> done;
    // The queue is emptied before any callback runs, so a buffer queued from inside a callback
    // lands in the new queue and is not handed back in this round.
    done.swap(queue);
    frontOffset = 0;
    lk.unlock();
    for (WAVEHDR* h : done) {
        // The flags change before the callback, which may already queue the buffer again; h is
        // left alone after it.
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Notify(input ? WIM_DATA : WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
    }
    lk.lock();
}

void WaveDevice::MarkFailed(std::unique_lock<std::mutex>& lk)
{
    if (failed)
        return;
    // Set before the lock is let go, so a second failure returns above and tells nobody. After
    // this Run moves no more capture data, while playback goes on against the clock.
    failed = true;
    if (closeRequested)
        return;
    lk.unlock();
    // A stream pinned to a device the user chose is dropped when the device
    // is pulled out: the lists changed, and the server may well be there.
    // Were it gone, the streams of the default devices say so.
    if (pinned)
        TellWaveDeviceListeners();
    else
        TellWaveDeviceLost();
    lk.lock();
}

void WaveDevice::StartWorker(const std::shared_ptr<WaveDevice>& self)
{
    // Held until workerId is stored: the open callback can run at once on the new thread, and an
    // OnWorker call from it waits here for the right id.
    std::lock_guard<std::mutex> lk(mu);
    // The thread's own copy of self keeps the device alive until Run returns, even after the table
    // has dropped it.
    worker = std::thread([self] {
        // Named, so that tools which show a program's threads tell them apart.
        pthread_setname_np(pthread_self(), self->input ? "wave-in" : "wave-out");
        self->Run();
    });
    workerId = worker.get_id();
}

// Takes mu itself, so it must not be called with the lock held.
bool WaveDevice::OnWorker()
{
    std::lock_guard<std::mutex> lk(mu);
    return workerId == std::this_thread::get_id();
}

void WaveDevice::WorkerRound(bool WaveDevice::*flag, uint64_t WaveDevice::*counter,
                             const std::function<void(std::unique_lock<std::mutex>&)>& inlineWork)
{
    // The worker cannot wait for itself, so a call from inside its callback does the work
    // directly.
    if (OnWorker()) {
        std::unique_lock<std::mutex> lk(mu);
        inlineWork(lk);
        return;
    }
    uint64_t target;
    {
        std::lock_guard<std::mutex> lk(mu);
        this->*flag = true;
        // Read under the same lock that sets the flag. With the counter at 3 the target is 4; two
        // callers who ask before the worker looks both wait for 4, and one round serves them.
        target = this->*counter + 1;
    }
    // The worker may be busy in the stream or asleep on cv, so both are prodded.
    stream->Interrupt();
    cv.notify_all();
    UiWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lk(mu);
            // A worker that has ended never moves the counter again, so exited ends the wait as
            // well.
            return this->*counter >= target || exited;
        },
        kWorkerWait);
}

// Moves at most one chunk of the front buffer, so that Run sees new requests between chunks. Needs
// the lock held and a queue that is not empty, and returns with the lock held.
void WaveDevice::RunStep(std::unique_lock<std::mutex>& lk)
{
    WAVEHDR* h = queue.front();
    if (input) {
        const DWORD chunk = static_cast<DWORD>(captureChunkBytes > 0 ? captureChunkBytes : chunkBytes);
        // Never reads past the buffer: with a chunk of 960, a length of 2000 and 1920 bytes
        // recorded, 80 are asked for.
        const DWORD want = std::min<DWORD>(chunk, h->dwBufferLength - h->dwBytesRecorded);
        char* dst = h->lpData + h->dwBytesRecorded;
        lk.unlock();
        // Only this thread takes buffers off the queue, so h stays ours.
        const int n = want == 0 ? 0 : stream->Read(dst, static_cast<int>(want));
        lk.lock();
        // The buffer stays queued with what it holds, until a stop or reset hands it back.
        if (n < 0) {
            MarkFailed(lk);
            return;
        }
        h->dwBytesRecorded += static_cast<DWORD>(n);
        // A short read leaves the buffer in front for the next step. One of zero length is full
        // from the start and goes back without a read.
        if (h->dwBytesRecorded >= h->dwBufferLength && !queue.empty() && queue.front() == h) {
            queue.pop_front();
            lk.unlock();
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
            lk.lock();
        }
        return;
    }
    // Both are unsigned, so a length below frontOffset would wrap to a huge remainder without this
    // test.
    const DWORD left = h->dwBufferLength > frontOffset ? h->dwBufferLength - frontOffset : 0;
    DWORD want = std::min<DWORD>(static_cast<DWORD>(chunkBytes), left);
    // With 16-bit samples and 1 byte left, want becomes 0 and n takes that byte, so the buffer
    // still reaches its end.
    want -= want % format.bytesPerSample; // whole samples
    // A piece of a sample at a buffer's end is not played.
    int n = want == 0 ? static_cast<int>(left) : 0;
    if (want > 0) {
        // The volume is applied to a copy: the buffer itself stays as filled.
        chunk.assign(h->lpData + frontOffset, h->lpData + frontOffset + want);
        ScaleByVolume(chunk.data(), want, s_outputVolume.load(), format);
        lk.unlock();
        if (failed) {
            // The server is gone: keep the buffers moving at the pace they would
            // play, so the program goes on working without sound.
            const auto dur =
                std::chrono::microseconds(1000000LL * want / (static_cast<int64_t>(format.rate) * format.BlockAlign()));
            // mu is free at this point, so the wait locks it anew. 1920 bytes of 16-bit stereo at
            // 48000 Hz last 10000 microseconds; a reset or close cuts that short.
            std::unique_lock<std::mutex> wait(mu);
            cv.wait_for(wait, dur, [&] { return resetRequested || closeRequested; });
            n = resetRequested || closeRequested ? 0 : static_cast<int>(want);
        } else {
            n = stream->Write(chunk.data(), static_cast<int>(want));
        }
        lk.lock();
        if (n < 0) {
            // frontOffset has not moved, so the next step takes the same bytes again and paces
            // them by the clock.
            MarkFailed(lk);
            return;
        }
    }
    // The stream may take less than it was offered; the rest goes out from here in the next step.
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
    // Sent before the loop, so the open message comes ahead of any buffer's.
    Notify(input ? WIM_OPEN : WOM_OPEN, 0);
    std::unique_lock<std::mutex> lk(mu);
    for (;;) {
        // Close goes before the other requests. Whoever still waits for a reset or stop is freed
        // by exited at the end.
        if (closeRequested)
            break;
        if (resetRequested) {
            // Cleared before ReturnAll lets go of the lock, so a request made during its callbacks
            // is not wiped out. The counter moves only when the buffers are back.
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
            // A stop hands back only a front buffer that already holds data; empty ones stay
            // queued for the next start.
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
        // Failed capture has nothing to deliver and rests, but failed playback still runs so that
        // its buffers keep coming back.
        const bool canMove = !queue.empty() && (input ? started && !failed : !paused);
        if (canMove) {
            RunStep(lk);
            continue;
        }
        // Waits without a condition, as the loop checks everything again. Whoever changes the
        // queue or a flag must therefore notify cv.
        cv.wait(lk);
    }
    // Tested and set under the lock, so the close message goes out only if it has not been claimed
    // before.
    const bool notify = !closeNotified;
    closeNotified = true;
    lk.unlock();
    if (notify)
        Notify(input ? WIM_CLOSE : WOM_CLOSE, 0);
    // Taken out of the table before exited is set, so a thread that sees exited no longer finds
    // the handle there.
    WaveDeviceTable::Remove(handle);
    lk.lock();
    exited = true;
    lk.unlock();
    NotifyWaiters();
}
