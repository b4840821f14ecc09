// The PulseAudio back end of the waveform-audio services: the server's sources
// are the capture devices and its sinks the playback devices, the default one
// first, so that the wave mapper and device 0 both mean the default. The
// services (WaveAudio.cpp) reach it through PulseBackend(). With no server
// reachable there are no devices, found out within a bounded time; a server
// is never started. Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveBackend.h"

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
};

// The one PulseAudio back end of the process.
IWaveBackend& PulseBackend();
