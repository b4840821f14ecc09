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

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CPulseBackend : public IWaveBackend {
  public:
    UINT InputDeviceCount() override;
    bool InputDeviceCaps(UINT id, WAVEINCAPSA* caps) override;
    UINT OutputDeviceCount() override;
    bool DeviceDetails(bool input, UINT id, WaveDeviceDetails* details) override;
    // Subscribes the shared connection to the server's sources, sinks and
    // default devices; a connection made again later (the server back)
    // subscribes afresh and counts as a change, and so does one that fails.
    void WatchDevices(std::function<void()> onChange) override;
    std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;
    std::unique_ptr<IWaveStream> OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;
    // The server would move a stream whose device went away to its default;
    // a pinned one it ends instead.
    std::unique_ptr<IWaveStream> OpenPinned(bool input, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;

    // 16-bit little-endian stereo PCM (4-byte blocks) at a rate the server
    // can take.
    static bool IsSupportedFormat(const WAVEFORMATEX& fmt);

  private:
    // Sources or sinks through the one connection kept for the device checks,
    // made again when the server went away or was not there yet.
    std::vector<PulseDeviceInfo> ListDevices(bool sources);
    // A connection for the checks that is up, made again if need be; m_mutex
    // held. False when no server answers.
    bool EnsureConnection();
    // m_mutex and the connection's lock held.
    void Subscribe();
    static void OnSubscription(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* userdata);

    // Held for each check: the checks come from the user-interface thread and
    // from the audio manager's search for a server that went away.
    std::mutex m_mutex;
    std::unique_ptr<CPulseConnection> m_pConn;
    // Who hears of changes (WatchDevices), and whether the present
    // connection's failure was told: guarded by m_watchMutex, which is
    // taken last (inside m_mutex and the connection's lock wherever those are
    // held) and held while the watcher is called, so that a watch stopped is
    // never called again.
    std::mutex m_watchMutex;
    std::function<void()> m_onChange;
    bool m_bToldFailed = false;
};

// The one PulseAudio back end of the process.
IWaveBackend& PulseBackend();
