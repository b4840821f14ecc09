// SPDX-License-Identifier: GPL-3.0-or-later
// The open waveform-audio devices by handle. The services (WaveAudio.cpp) add
// a device when it opens and look it up on every call; a device's worker
// (WaveDevice.cpp) takes it out when it ends, or the close does when the
// worker is stuck. Thread-safe. Internal to platform/waveaudio.
#pragma once

#include <cstdint>
#include <memory>

struct WaveDevice;

namespace WaveDeviceTable {

// Gives the device its handle and makes it findable; returns the handle.
uintptr_t Add(const std::shared_ptr<WaveDevice>& pDevice);
// The device with this handle and direction, or null.
std::shared_ptr<WaveDevice> Find(const void* hDevice, bool bInput);
// The device with this handle whatever its direction, or null.
std::shared_ptr<WaveDevice> FindAny(const void* hDevice);
void Remove(uintptr_t handle);

} // namespace WaveDeviceTable
