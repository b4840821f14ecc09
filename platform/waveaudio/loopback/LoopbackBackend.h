// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback card as a back end of the waveform-audio services: its device
// lists as the card has them now, the streams opened on them and the watch
// of the lists. LoopbackCard::Use puts it in place. Internal to the loopback
// card.
#pragma once

#include "platform/waveaudio/WaveBackend.h"

class LoopbackBackend : public IWaveBackend {
  public:
    static LoopbackBackend& The();

    UINT InputDeviceCount() override;
    bool InputDeviceCaps(UINT id, WAVEINCAPSA* caps) override;
    UINT OutputDeviceCount() override;
    bool DeviceDetails(bool input, UINT id, WaveDeviceDetails* details) override;
    void WatchDevices(std::function<void()> onChange) override;
    std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;
    std::unique_ptr<IWaveStream> OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override;

  private:
    std::unique_ptr<IWaveStream> Open(bool input, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err);
};
