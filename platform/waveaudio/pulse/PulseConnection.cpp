// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/pulse/PulseConnection.h"

#include "platform/waveaudio/WaveBackend.h"

#include <pulse/rtclock.h>

#include <atomic>

namespace {

// Set by a timer on the mainloop thread when a wait's deadline has passed.
// The callbacks read the connection before they hold its lock, so it is
// handed over as an atomic.
struct Deadline {
    std::atomic<CPulseConnection*> pConnection;
    // Written under CallbackLock on the mainloop thread and read by WaitUntil's loop with the full
    // lock held, so a plain bool is enough.
    bool bExpired = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* d = static_cast<Deadline*>(userdata);
    {
        auto lock = d->pConnection.load()->CallbackLock();
        d->bExpired = true;
    }
    // The waiter can't resume before this callback returns, because the mainloop lock is held
    // throughout it; the Deadline on the waiter's stack therefore outlives this call.
    d->pConnection.load()->Signal();
}

// Carries no result: it only wakes the waiter, which looks at the state of each operation itself.
void OnOperationState(pa_operation*, void* userdata)
{
    static_cast<CPulseConnection*>(userdata)->Signal();
}

// What the two requests of ListDevices bring back.
struct DeviceQuery {
    std::atomic<CPulseConnection*> pConnection{nullptr};
    bool bSources = true;
    std::string defaultName;
    std::vector<PulseDeviceInfo> devices;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* q = static_cast<DeviceQuery*>(userdata);
    if (info == nullptr)
        return;
    auto lock = q->pConnection.load()->CallbackLock();
    const char* name = q->bSources ? info->default_source_name : info->default_sink_name;
    q->defaultName = name != nullptr ? name : "";
}

template <typename Info> void AddDevice(DeviceQuery* q, const Info* info)
{
    auto lock = q->pConnection.load()->CallbackLock();
    PulseDeviceInfo d;
    d.name = info->name != nullptr ? info->name : "";
    d.description = info->description != nullptr ? info->description : "";
    d.channels = info->sample_spec.channels;
    d.rate = info->sample_spec.rate;
    // Packed 24-bit and 24-in-32-bit samples count as the same kind. Any format not named here,
    // such as a big-endian one, leaves samples at 0.
    switch (info->sample_spec.format) {
    case PA_SAMPLE_S16LE:
        d.samples = WAVE_SAMPLES_S16;
        break;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24_32LE:
        d.samples = WAVE_SAMPLES_S24;
        break;
    case PA_SAMPLE_FLOAT32LE:
        d.samples = WAVE_SAMPLES_F32;
        break;
    default:
        break;
    }
    q->devices.push_back(std::move(d));
}

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    // The server calls once per device with eol 0, then a last time with eol non-zero and no
    // device, to mark the end of the list or an error.
    if (eol == 0 && info != nullptr)
        AddDevice(static_cast<DeviceQuery*>(userdata), info);
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    if (eol == 0 && info != nullptr)
        AddDevice(static_cast<DeviceQuery*>(userdata), info);
}

} // namespace

CPulseConnection::CPulseConnection() : m_pMainloop(pa_threaded_mainloop_new()) {}

CPulseConnection::~CPulseConnection()
{
    if (m_pMainloop == nullptr)
        return;
    if (m_pContext != nullptr) {
        // Without a running mainloop thread nothing else can touch the context, so the lock is
        // taken only if Connect got as far as starting one.
        if (m_bRunning)
            Lock();
        // Disconnecting changes the context's state; with the callback still set, that would run
        // Signal and the observer during destruction.
        pa_context_set_state_callback(m_pContext, nullptr, nullptr);
        pa_context_disconnect(m_pContext);
        pa_context_unref(m_pContext);
        m_pContext = nullptr;
        if (m_bRunning)
            Unlock();
    }
    // Stopping joins the mainloop thread, which needs the lock to finish, so the lock has to be
    // released by now.
    if (m_bRunning)
        pa_threaded_mainloop_stop(m_pMainloop);
    pa_threaded_mainloop_free(m_pMainloop);
}

bool CPulseConnection::Connect()
{
    // One attempt per object: the context is kept even when connecting fails, so a second call
    // returns false and a retry needs a new CPulseConnection.
    if (m_pMainloop == nullptr || m_pContext != nullptr)
        return false;
    pa_proplist* props = pa_proplist_new();
    const std::string name = WaveClientName();
    const std::string icon = WaveClientIconName();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name.c_str());
    if (!icon.empty())
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, icon.c_str());
    m_pContext = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_pMainloop), name.c_str(), props);
    pa_proplist_free(props);
    if (m_pContext == nullptr)
        return false;
    pa_context_set_state_callback(m_pContext, &CPulseConnection::OnContextState, this);
    pa_threaded_mainloop_set_name(m_pMainloop, "pulse-mainloop");
    if (pa_threaded_mainloop_start(m_pMainloop) < 0)
        return false;
    m_bRunning = true;

    Guard lock(*this);
    // Never start a server of our own: without a reachable one there is simply
    // no sound device.
    if (pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    return WaitUntil([this] { return pa_context_get_state(m_pContext) == PA_CONTEXT_READY; }, kTimeout);
}

void CPulseConnection::Lock()
{
    // Callbacks already own the mainloop lock when they take m_shared. Taking the two in the
    // opposite order here could deadlock with them.
    pa_threaded_mainloop_lock(m_pMainloop);
    m_shared.lock();
}

void CPulseConnection::Unlock()
{
    m_shared.unlock();
    pa_threaded_mainloop_unlock(m_pMainloop);
}

void CPulseConnection::Wait()
{
    // The wait gives up only the mainloop lock. If m_shared stayed locked, a callback would block
    // in CallbackLock and never reach the Signal awaited here.
    m_shared.unlock();
    pa_threaded_mainloop_wait(m_pMainloop);
    m_shared.lock();
}

void CPulseConnection::Signal()
{
    pa_threaded_mainloop_signal(m_pMainloop, 0);
    if (m_onSignal)
        m_onSignal();
}

bool CPulseConnection::Failed() const
{
    // A context still connecting or authorizing counts as good, which lets Connect wait through
    // those stages; one not yet told to connect does not.
    return m_pContext == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_pContext));
}

bool CPulseConnection::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    if (m_pContext == nullptr)
        return false;
    Deadline deadline;
    deadline.pConnection = this;
    // The timer takes an absolute time in microseconds: a timeout of 2000 ms becomes 2000000 added
    // to the present clock.
    const auto usec = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    pa_time_event* timer = pa_context_rttime_new(m_pContext, pa_rtclock_now() + usec, &OnDeadline, &deadline);
    // Signals are shared by all events of the connection, so a wake-up proves nothing by itself
    // and each condition is tested again.
    while (!done() && !Failed() && !deadline.bExpired)
        Wait();
    // The timer fires only under the lock we hold, so freeing it here is safe.
    if (timer != nullptr)
        pa_threaded_mainloop_get_api(m_pMainloop)->time_free(timer);
    // Asked afresh, so a result that arrived together with the deadline still counts as success.
    return done();
}

bool CPulseConnection::WaitOperation(pa_operation* op, std::chrono::milliseconds timeout)
{
    return WaitOperations({op}, timeout);
}

bool CPulseConnection::WaitOperations(std::initializer_list<pa_operation*> ops, std::chrono::milliseconds timeout)
{
    bool ok = true;
    // If one request could not be made, the wait is skipped, but the others still go through the
    // loop below to be cancelled and released.
    for (pa_operation* op : ops) {
        if (op == nullptr)
            ok = false;
        else
            pa_operation_set_state_callback(op, &OnOperationState, this);
    }
    if (ok) {
        ok = WaitUntil(
            [&ops] {
                // A cancelled operation also ends the wait; the check for PA_OPERATION_DONE below
                // is what tells it from a finished one.
                for (pa_operation* op : ops)
                    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                        return false;
                return true;
            },
            timeout);
    }
    for (pa_operation* op : ops) {
        if (op == nullptr)
            continue;
        // Cleared before the cancel, which is itself a state change and would signal once more.
        pa_operation_set_state_callback(op, nullptr, nullptr);
        // A request still running must not call back into its caller's
        // (stack) data after we return.
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        if (pa_operation_get_state(op) != PA_OPERATION_DONE)
            ok = false;
        pa_operation_unref(op);
    }
    return ok;
}

std::vector<PulseDeviceInfo> CPulseConnection::ListDevices(bool sources)
{
    if (Failed())
        return {};
    DeviceQuery q;
    q.pConnection = this;
    q.bSources = sources;
    // Both requests are sent before either is waited for, so they share one timeout. If either
    // fails, a list already received is discarded.
    pa_operation* opServer = pa_context_get_server_info(m_pContext, &OnServerInfo, &q);
    pa_operation* opList = sources ? pa_context_get_source_info_list(m_pContext, &OnSourceInfo, &q)
                                   : pa_context_get_sink_info_list(m_pContext, &OnSinkInfo, &q);
    if (!WaitOperations({opServer, opList}, kTimeout))
        return {};

    // Two passes keep the server's order among the rest: devices a, b, c with default b come out
    // as b, a, c. A default that is not in the list leaves the order unchanged.
    std::vector<PulseDeviceInfo> ordered;
    ordered.reserve(q.devices.size());
    for (auto& d : q.devices)
        if (d.name == q.defaultName)
            ordered.push_back(d);
    for (auto& d : q.devices)
        if (d.name != q.defaultName)
            ordered.push_back(d);
    return ordered;
}

void CPulseConnection::OnContextState(pa_context*, void* userdata)
{
    static_cast<CPulseConnection*>(userdata)->Signal();
}
