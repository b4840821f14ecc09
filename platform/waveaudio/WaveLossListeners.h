// SPDX-License-Identifier: GPL-3.0-or-later
// Who hears of devices whose sound server went away. The program registers
// with AddWaveLossListener and RemoveWaveLossListener (WaveAudio.h); a
// device's worker (WaveDevice.cpp) calls TellWaveDeviceLost once for each
// device so lost. Internal to platform/waveaudio.
#pragma once

// Calls every listener, on the calling thread. A listener being removed
// meanwhile waits until the call is over.
void TellWaveDeviceLost();

// Calls every device listener (AddWaveDeviceListener), on the calling
// thread: a stream pinned to its device was dropped (WaveDeviceListeners.cpp).
void TellWaveDeviceListeners();
