// SPDX-License-Identifier: GPL-3.0-or-later
// One open waveform-audio device and its worker thread. The worker moves the
// queued buffers through the back end's stream in small chunks and calls the
// device's callback there (WIM_DATA, WOM_DONE, the open and close messages);
// resets, stops and closes are asked of it and waited for. The services
// (WaveAudio.cpp) make devices, queue buffers and ask for those rounds; the
// handle table (WaveDeviceTable.h) keeps the devices findable by handle.
// Internal to platform/waveaudio.
#pragma once

#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/WaveFormat.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct WaveDevice {
    // How long a caller waits for the worker to act on a reset, stop or close.
    static constexpr auto kWorkerWait = std::chrono::seconds(10);
    // Volume word of output device 0; applied in software to every played
    // sample.
    static std::atomic<DWORD> s_outputVolume;

    bool input = false;
    bool pinned = false; // opened WAVE_OPEN_PINNED: its loss is the device's, not the server's
    std::unique_ptr<IWaveStream> stream;
    WAVEFORMATEX fmt{};
    WaveStreamFormat format; // what fmt says, read once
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

    // Calls the device's callback, if it has one.
    void Notify(UINT msg, DWORD_PTR param1);
    // Hands back every queued buffer as done, in queue order; called with the
    // lock held, returns with it held.
    void ReturnAll(std::unique_lock<std::mutex>& lk);
    // Starts the worker thread (once, when the device opens).
    void StartWorker(const std::shared_ptr<WaveDevice>& self);
    // True on the device's own worker thread (inside its callback).
    bool OnWorker();
    // Asks the worker to do something (set *flag) and waits until it is done
    // (*counter moved on) or it has exited, at most kWorkerWait; on the worker
    // itself (a call from inside the callback) inlineWork runs at once with
    // the lock held.
    void WorkerRound(bool WaveDevice::*flag, uint64_t WaveDevice::*counter,
                     const std::function<void(std::unique_lock<std::mutex>&)>& inlineWork);

  private:
    // The stream failed for good (the server went away); listeners hear of
    // it once, unless the device is being closed anyway. Lock held.
    void MarkFailed(std::unique_lock<std::mutex>& lk);
    void Run();
    void RunStep(std::unique_lock<std::mutex>& lk);
};
