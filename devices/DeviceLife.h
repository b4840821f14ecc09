// SPDX-License-Identifier: GPL-3.0-or-later
// The life cycle that the capture and the playback device share: which open
// device is running, starting and stopping it, the callbacks under way, who
// owns the buffer headers, and a device that failed to stop and was left
// open. CRecordIn and CSoundOut each hold one (Handle is HWAVEIN or
// HWAVEOUT) and run their own device calls inside its Start and Stop.
//
// The contract, for both devices:
//
// Threads. Start, MarkRunning and TakeHeaders run on the user-interface thread
// only. Stop runs on any thread: the user-interface thread (commands, format
// changes, the loss of the sound server, the destructor) or the device's
// callback thread (playback that ran out of data). Callbacks run on the
// device's callback thread; each holds a CallbackScope while it touches the
// device object and acts on a buffer only while Serves(its device) is true.
//
// The claim. At most one device runs: the one whose buffers are in
// circulation. Start makes it running (MarkRunning) only once all its buffers
// are queued. Stop claims the running device with one compare-and-swap from
// the device to none; of two stops that race (the user-interface thread's and
// the callback thread's at the end of a file) exactly one wins and carries out
// the stop sequence, the other returns 0 at once. A stop may be limited to one
// device (the callback's own), so a late callback of an old device never stops
// a newer one.
//
// Orderings. MarkRunning stores the device and then sets the running flag (the
// device's m_bRecording or m_bPlaying); a claim clears the device and then the
// flag. Serves reads the flag and then the device, so a callback never serves a
// device that a stop has claimed. A stop is counted before its claim and
// uncounted after its stop sequence, so whoever finds the device unclaimed
// also finds the stop under way: Start waits (bounded, serving sent messages)
// until no stop is still closing a device, whose sequence uses the headers the
// start is about to set up again.
//
// Re-entry. The waits of the user-interface thread (a notice's message box,
// Sleep, the first fills) serve other commands. A start served from inside a
// start, or from inside a stop on the user-interface thread, does nothing and
// returns 0.
//
// What a stop waits for: only its own device calls, each bounded by the
// stand-in; never for a callback, since a callback may be waiting in a send
// to the user-interface thread, which that thread's waits serve.
//
// Headers belong to the device that prepared them (TakeHeaders); the close
// message of an older device releases nothing (ReleaseHeaders). The mutex that
// guards this is held only for those few steps, never across a wait.
//
// A device whose stop failed stays open (LeaveOpen); the next start or the end
// closes it with the device's own closer (reset, which hands every buffer
// back, then close).
//
// The end. The device's destructor stops it, then calls WaitUntilQuiet: no
// stop and no callback is under way once that returns (bounded), so no
// callback touches the device object after it.
#pragma once

#include "platform/core/Messages.h"

#include <atomic>
#include <chrono>
#include <mutex>

template <class Handle> class CDeviceLife {
  public:
    // Resets and closes a device that was left open.
    using Closer = void (*)(Handle h);

    // runningFlag is the device's own flag (1 while it runs), kept in step
    // with the claim; it must outlive this object.
    CDeviceLife(std::atomic<int>& runningFlag, Closer closeLeftOpen)
        : m_running(runningFlag), m_closeLeftOpen(closeLeftOpen)
    {
    }
    CDeviceLife(const CDeviceLife&) = delete;
    CDeviceLife& operator=(const CDeviceLife&) = delete;

    // User-interface thread: runs startSequence (which returns 1 or 0 and
    // calls MarkRunning once its buffers are queued) unless a device runs or a
    // start or a stop on this thread is under way; first waits for stops
    // under way elsewhere and closes a device left open.
    template <class F> int Start(F&& startSequence)
    {
        if (m_bStarting || m_nUiStops > 0 || m_hRunning.load() != nullptr || m_running.load() != 0)
            return 0;
        m_bStarting = true;
        UiWaitUntil([this] { return m_nStopping.load() == 0; }, kWait);
        CloseLeftOpen();
        const int result = startSequence();
        m_bStarting = false;
        return result;
    }
    // True while Start runs its sequence (user-interface thread).
    bool Starting() const { return m_bStarting; }

    // User-interface thread, inside Start: device h runs from now on.
    void MarkRunning(Handle h)
    {
        m_hRunning.store(h);
        m_running.store(1);
    }

    // Any thread: claims the running device (only hOnly, when given) and runs
    // stopSequence(h) on it, which returns 1 when it stopped and closed it.
    // 0 when nothing runs or another stop claimed it first.
    template <class F> int Stop(Handle hOnly, F&& stopSequence)
    {
        // Counted before the claim: see Orderings.
        const bool onUi = IsUiThread();
        if (onUi)
            ++m_nUiStops;
        m_nStopping.fetch_add(1);
        Handle h = m_hRunning.load();
        const bool claimed =
            h != nullptr && (hOnly == nullptr || hOnly == h) && m_hRunning.compare_exchange_strong(h, nullptr);
        int result = 0;
        if (claimed) {
            // Buffers that come back from now on are left alone.
            m_running.store(0);
            result = stopSequence(h);
        }
        if (onUi)
            --m_nUiStops;
        m_nStopping.fetch_sub(1);
        NotifyWaiters();
        return result;
    }

    // Callback thread: buffers of device h are to be handled.
    bool Serves(Handle h) const { return m_running.load() != 0 && m_hRunning.load() == h; }

    // Held by a callback while it touches the device object.
    class CallbackScope {
      public:
        explicit CallbackScope(CDeviceLife& life) : m_life(life) { m_life.m_nInCallback.fetch_add(1); }
        ~CallbackScope()
        {
            // The last touch of the device object: its destructor may go ahead.
            m_life.m_nInCallback.fetch_sub(1);
            NotifyWaiters();
        }
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

      private:
        CDeviceLife& m_life;
    };

    // User-interface thread, inside Start: the headers are device h's;
    // prepare() sets them up.
    template <class F> void TakeHeaders(Handle h, F&& prepare)
    {
        std::lock_guard<std::mutex> lk(m_hdrMutex);
        m_hHeaderOwner = h;
        prepare();
    }
    // Callback thread, on the close message of device h: unprepare() runs
    // only when the headers are still h's.
    template <class F> void ReleaseHeaders(Handle h, F&& unprepare)
    {
        std::lock_guard<std::mutex> lk(m_hdrMutex);
        if (m_hHeaderOwner != h)
            return;
        unprepare();
        m_hHeaderOwner = nullptr;
    }

    // Inside a stop sequence (or a failed start): device h stays open.
    void LeaveOpen(Handle h) { m_hLeftOpen.store(h); }

    // The device's destructor, after its Stop: waits until no stop and no
    // callback is under way, closing a device left open in between.
    void WaitUntilQuiet()
    {
        UiWaitUntil([this] { return m_nStopping.load() == 0; }, kWait);
        CloseLeftOpen();
        UiWaitUntil([this] { return m_nInCallback.load() == 0; }, kWait);
    }

  private:
    // Longest wait for a stop or callback under way on another thread; each
    // of their steps is bounded, so it is not reached in practice.
    static constexpr std::chrono::milliseconds kWait{5000};

    void CloseLeftOpen()
    {
        const Handle h = m_hLeftOpen.exchange(nullptr);
        if (h != nullptr)
            m_closeLeftOpen(h);
    }

    std::atomic<int>& m_running;
    const Closer m_closeLeftOpen;
    // The device whose buffers are in circulation, or null.
    std::atomic<Handle> m_hRunning{nullptr};
    // Stops under way on any thread, and callbacks under way.
    std::atomic<int> m_nStopping{0};
    std::atomic<int> m_nInCallback{0};
    // User-interface thread only: a start running its sequence, and stops
    // under way on this thread.
    bool m_bStarting = false;
    int m_nUiStops = 0;
    // The device the headers are prepared for.
    std::mutex m_hdrMutex;
    Handle m_hHeaderOwner = nullptr;
    std::atomic<Handle> m_hLeftOpen{nullptr};
};
