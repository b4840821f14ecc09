// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server's capture and playback devices as the instruments choose
// them: by the server's own name, which stays the same while a device comes
// and goes, where the device numbers of the waveform-audio services shift
// with every card plugged in or pulled out. The command line's options
// (--list-devices, --input, --output) and its loop (PlayCaptureLoop) use it.
#pragma once

#include "audio/SampleFormat.h"
#include "platform/waveaudio/WaveAudio.h"

#include <optional>
#include <string>
#include <vector>

namespace SoundDevices {

// The present list, the default first (device 0); empty with no server.
std::vector<WaveDeviceDetails> List(bool input);
// The number of the device called `name` in the present list.
std::optional<UINT> Find(bool input, const std::string& name);
// Whether a stream of the format at the rate may open on the device.
bool Takes(const WaveDeviceDetails& device, SampleFormat format, DWORD rate);
// "a, b, c": the names of the present list, or "none", for messages.
std::string Names(bool input);

} // namespace SoundDevices
