// SPDX-License-Identifier: GPL-3.0-or-later
// The PulseAudio back end of the waveform-audio services: the server's sources
// are the capture devices and its sinks the playback devices, the default one
// first, so that the wave mapper and device 0 both mean the default. The
// services (WaveAudio.cpp) reach it through PulseBackend(). With no server
// reachable there are no devices, found out within a bounded time; a server
// is never started. The device checks share one connection to the server
// (with a mainloop thread of its own) instead of connecting for each check.
// Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/pulse/PulseConnection.h"

#include <memory>
#include <mutex>
#include <vector>

class CPulseBackend : public IWaveBackend {
  public:
    UINT InputDeviceCount() override;
    bool InputDeviceCaps(UINT id, WAVEINCAPSA* caps) override;
    UINT OutputDeviceCount() override;
    std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;
    std::unique_ptr<IWaveStream> OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;

    // 16-bit little-endian stereo PCM (4-byte blocks) at a rate the server
    // can take.
    static bool IsSupportedFormat(const WAVEFORMATEX& fmt);

  private:
    // Sources or sinks through the one connection kept for the device checks,
    // made again when the server went away or was not there yet.
    std::vector<PulseDeviceInfo> ListDevices(bool sources);

    // Held for each check: the checks come from the user-interface thread and
    // from the audio manager's search for a server that went away.
    std::mutex m_mutex;
    std::unique_ptr<CPulseConnection> m_pConn;
};

// The one PulseAudio back end of the process.
IWaveBackend& PulseBackend();
