// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/pulse/PulseBackend.h"

#include "platform/waveaudio/pulse/PulseConnection.h"
#include "platform/waveaudio/pulse/PulseStream.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::unique_ptr<IWaveStream> Open(bool capture, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err,
                                  bool pinned = false)
{
    if (!CPulseBackend::IsSupportedFormat(fmt)) {
        if (err != nullptr)
            *err = WAVERR_BADFORMAT;
        return nullptr;
    }
    return CPulseStream::Open(capture, deviceId, fmt, err, pinned);
}

} // namespace

std::vector<PulseDeviceInfo> CPulseBackend::ListDevices(bool sources)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!EnsureConnection())
        return {};
    CPulseConnection::Guard lock(*m_pConn);
    return m_pConn->ListDevices(sources);
}

bool CPulseBackend::EnsureConnection()
{
    if (m_pConn) {
        CPulseConnection::Guard lock(*m_pConn);
        if (!m_pConn->Failed())
            return true;
    }
    // No connection yet, or the server went away since: connect again.
    m_pConn.reset();
    auto conn = std::make_unique<CPulseConnection>();
    CPulseConnection* pConn = conn.get();
    // A connection that fails tells the watcher once: its lists are gone.
    conn->OnSignal([this, pConn] {
        // A signal may come with the connection's whole lock held (a connect
        // that fails at once) or with the mainloop's alone: the watcher has
        // a lock of its own.
        const std::lock_guard<std::mutex> watch(m_watchMutex);
        if (m_onChange && !m_bToldFailed && pConn->Failed()) {
            m_bToldFailed = true;
            m_onChange();
        }
    });
    if (!conn->Connect())
        return false;
    m_pConn = std::move(conn);
    CPulseConnection::Guard lock(*m_pConn);
    bool watching;
    {
        const std::lock_guard<std::mutex> watch(m_watchMutex);
        m_bToldFailed = false;
        watching = static_cast<bool>(m_onChange);
    }
    if (watching) {
        Subscribe();
        const std::lock_guard<std::mutex> watch(m_watchMutex);
        if (m_onChange)
            m_onChange(); // the server is back, or came for the first time
    }
    return true;
}

void CPulseBackend::Subscribe()
{
    pa_context_set_subscribe_callback(m_pConn->Context(), &CPulseBackend::OnSubscription, this);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SERVER);
    m_pConn->WaitOperation(pa_context_subscribe(m_pConn->Context(), mask, nullptr, nullptr),
                           CPulseConnection::kTimeout);
}

void CPulseBackend::OnSubscription(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata)
{
    auto* self = static_cast<CPulseBackend*>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A sink or source that comes or goes changes a list; the server's own
    // change may be another default. A device's volume changes nothing here.
    const bool device = facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE;
    if ((device && kind != PA_SUBSCRIPTION_EVENT_CHANGE) || facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        const std::lock_guard<std::mutex> watch(self->m_watchMutex);
        if (self->m_onChange)
            self->m_onChange();
    }
}

void CPulseBackend::WatchDevices(std::function<void()> onChange)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const bool on = static_cast<bool>(onChange);
    const auto set = [&] {
        const std::lock_guard<std::mutex> watch(m_watchMutex);
        m_onChange = std::move(onChange);
    };
    if (m_pConn) {
        CPulseConnection::Guard lock(*m_pConn);
        set();
        if (!on) {
            pa_context_set_subscribe_callback(m_pConn->Context(), nullptr, nullptr);
            return;
        }
        if (!m_pConn->Failed()) {
            Subscribe();
            return;
        }
    } else {
        set();
        if (!on)
            return;
    }
    // A connection made now subscribes (and tells of the server there).
    EnsureConnection();
}

bool CPulseBackend::IsSupportedFormat(const WAVEFORMATEX& fmt)
{
    const std::optional<WaveStreamFormat> f = DecodeWaveFormat(fmt);
    if (!f || f->channels != 2)
        return false;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = 2;
    spec.rate = f->rate;
    return pa_sample_spec_valid(&spec) != 0;
}

UINT CPulseBackend::InputDeviceCount()
{
    return static_cast<UINT>(ListDevices(true).size());
}

bool CPulseBackend::InputDeviceCaps(UINT id, WAVEINCAPSA* caps)
{
    if (caps == nullptr)
        return false;
    const std::vector<PulseDeviceInfo> devices = ListDevices(true);
    if (id >= devices.size())
        return false;
    const PulseDeviceInfo& d = devices[id];
    std::memset(caps, 0, sizeof(*caps));
    caps->vDriverVersion = 0x0100;
    // The description is what the desktop shows the user for the device.
    CopyDeviceName(caps->szPname, sizeof(caps->szPname), d.description.empty() ? d.name : d.description);
    // The server converts any rate, so every 16-bit stereo rate is on offer.
    caps->dwFormats = WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16;
    caps->wChannels = d.channels;
    return true;
}

bool CPulseBackend::DeviceDetails(bool input, UINT id, WaveDeviceDetails* details)
{
    if (details == nullptr)
        return false;
    const std::vector<PulseDeviceInfo> devices = ListDevices(input);
    if (id >= devices.size())
        return false;
    const PulseDeviceInfo& d = devices[id];
    details->name = d.name;
    details->description = d.description;
    details->channels = d.channels;
    details->nativeRate = d.rate;
    details->nativeSamples = d.samples;
    // The server converts sample kinds and rates for every stream.
    details->sampleKinds = WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32;
    details->rates = WaveStandardRates();
    return true;
}

UINT CPulseBackend::OutputDeviceCount()
{
    return static_cast<UINT>(ListDevices(false).size());
}

std::unique_ptr<IWaveStream> CPulseBackend::OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    return Open(true, deviceId, fmt, err);
}

std::unique_ptr<IWaveStream> CPulseBackend::OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    return Open(false, deviceId, fmt, err);
}

std::unique_ptr<IWaveStream> CPulseBackend::OpenPinned(bool input, UINT deviceId, const WAVEFORMATEX& fmt,
                                                       MMRESULT* err)
{
    return Open(input, deviceId, fmt, err, true);
}

IWaveBackend& PulseBackend()
{
    // Never destroyed: threads that outlive main may still ask it.
    static CPulseBackend* backend = new CPulseBackend;
    return *backend;
}
