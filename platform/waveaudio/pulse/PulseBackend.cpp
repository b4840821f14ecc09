// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/pulse/PulseBackend.h"

#include "platform/waveaudio/pulse/PulseConnection.h"
#include "platform/waveaudio/pulse/PulseStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies a UTF-8 name into a fixed field, cut at a character boundary.
void CopyName(CHAR* dest, size_t size, const std::string& name)
{
    size_t n = std::min(name.size(), size - 1);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n; // name[n] continues a character that would be cut
    std::memcpy(dest, name.data(), n);
    dest[n] = '\0';
}

std::unique_ptr<IWaveStream> Open(bool capture, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    if (!CPulseBackend::IsSupportedFormat(fmt)) {
        if (err != nullptr)
            *err = WAVERR_BADFORMAT;
        return nullptr;
    }
    return CPulseStream::Open(capture, deviceId, fmt, err);
}

} // namespace

std::vector<PulseDeviceInfo> CPulseBackend::ListDevices(bool sources)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_pConn) {
        CPulseConnection::Guard lock(*m_pConn);
        if (!m_pConn->Failed())
            return m_pConn->ListDevices(sources);
    }
    // No connection yet, or the server went away since: connect again.
    m_pConn.reset();
    auto conn = std::make_unique<CPulseConnection>();
    if (!conn->Connect())
        return {};
    m_pConn = std::move(conn);
    CPulseConnection::Guard lock(*m_pConn);
    return m_pConn->ListDevices(sources);
}

bool CPulseBackend::IsSupportedFormat(const WAVEFORMATEX& fmt)
{
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = 2;
    spec.rate = fmt.nSamplesPerSec;
    return fmt.wFormatTag == WAVE_FORMAT_PCM && fmt.nChannels == 2 && fmt.wBitsPerSample == 16 &&
           fmt.nBlockAlign == 4 && pa_sample_spec_valid(&spec);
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
    CopyName(caps->szPname, sizeof(caps->szPname), d.description.empty() ? d.name : d.description);
    // The server converts any rate, so every 16-bit stereo rate is on offer.
    caps->dwFormats = WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16;
    caps->wChannels = d.channels;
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

IWaveBackend& PulseBackend()
{
    // Never destroyed: threads that outlive main may still ask it.
    static CPulseBackend* backend = new CPulseBackend;
    return *backend;
}
