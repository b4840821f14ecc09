// SPDX-License-Identifier: GPL-3.0-or-later
// One connection to the PulseAudio server: a mainloop thread of its own and a
// context on it, with waits that give up after a deadline. The PulseAudio back
// end opens one to list the devices and one for each open stream, so that a
// failed or stalled server costs each caller a bounded time and nothing else.
// Internal to platform/.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A source or sink as the server lists it.
struct PulseDeviceInfo {
    std::string name;
    std::string description;
    uint8_t channels = 0;
    uint32_t rate = 0;    // the device's own sample rate
    uint32_t samples = 0; // its own sample kind as a WAVE_SAMPLES_ bit, 0 for another
};

class CPulseConnection {
  public:
    // How long connecting, and each request made while connecting or opening,
    // may take before the server counts as unreachable.
    static constexpr std::chrono::milliseconds kTimeout{2000};

    CPulseConnection();
    ~CPulseConnection();
    CPulseConnection(const CPulseConnection&) = delete;
    CPulseConnection& operator=(const CPulseConnection&) = delete;

    // Connects to the server named by the client configuration (PULSE_SERVER
    // and the like), never starting one. Call without holding the lock.
    bool Connect();

    // Sources (capture) or sinks (playback), the server's default first, the
    // others in the server's order. Empty when the server does not answer.
    // Call with the lock held.
    std::vector<PulseDeviceInfo> ListDevices(bool sources);

    pa_context* Context() const { return m_pContext; }
    pa_threaded_mainloop* Mainloop() const { return m_pMainloop; }

    // The lock of the mainloop; every pa_* call outside mainloop callbacks
    // needs it, and so does every use of data shared with the callbacks.
    void Lock();
    void Unlock();
    // For a mainloop callback that touches data its caller reads: the
    // mainloop lock is already held, this adds the rest of Lock.
    std::unique_lock<std::mutex> CallbackLock() { return std::unique_lock<std::mutex>(m_shared); }
    // Blocks (lock held) until the mainloop thread or another thread signals.
    void Wait();
    // Wakes every thread blocked in Wait or WaitUntil (lock held), and tells
    // the observer set with OnSignal.
    void Signal();
    // For a thread that waits on something of its own rather than in Wait
    // (see CPulseStream::Read): observer() runs at every Signal, with the lock
    // held. Set it before Connect; it must not call back into the connection.
    void OnSignal(std::function<void()> observer) { m_onSignal = std::move(observer); }
    // Waits (lock held) until done() is true, the context failed or timeout
    // passed; returns done().
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits (lock held) for an operation to finish; unrefs it. False when it
    // was cancelled, the context failed or it took longer than timeout.
    bool WaitOperation(pa_operation* op, std::chrono::milliseconds timeout);
    // The same for several operations running at once; a null one counts as
    // failed.
    bool WaitOperations(std::initializer_list<pa_operation*> ops, std::chrono::milliseconds timeout);
    // True once the context has failed or was terminated (lock held).
    bool Failed() const;

    class Guard {
      public:
        explicit Guard(CPulseConnection& c) : m_c(c) { m_c.Lock(); }
        ~Guard() { m_c.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        CPulseConnection& m_c;
    };

  private:
    static void OnContextState(pa_context* c, void* userdata);

    // Taken inside the mainloop lock, wherever that is held by our code. The
    // mainloop lock alone already keeps our data safe; this one makes that
    // visible to race checkers, which see nothing of libpulse's own locking.
    std::mutex m_shared;
    pa_threaded_mainloop* m_pMainloop = nullptr;
    pa_context* m_pContext = nullptr;
    bool m_bRunning = false;
    std::function<void()> m_onSignal;
};
