// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SoundDevices.h"

#include <algorithm>

namespace SoundDevices {

// Looks devices up in a list read afresh from the waveform-audio services on each call; nothing is
// cached. Find and Names both go through List, which stops at the first device that fails, so an
// entry's position equals its device number.
std::vector<WaveDeviceDetails> List(bool input)
{
    std::vector<WaveDeviceDetails> list;
    const UINT count = input ? waveInGetNumDevs() : waveOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        WaveDeviceDetails d;
        const MMRESULT r = input ? waveInGetDeviceDetails(id, &d) : waveOutGetDeviceDetails(id, &d);
        if (r != MMSYSERR_NOERROR)
            break; // the list shrank meanwhile
        list.push_back(std::move(d));
    }
    return list;
}

// Of two devices with the same name the lower number wins. The number holds only for the list just
// read, so look it up right before opening.
std::optional<UINT> Find(bool input, const std::string& name)
{
    const std::vector<WaveDeviceDetails> list = List(input);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return static_cast<UINT>(i);
    return std::nullopt;
}

bool Takes(const WaveDeviceDetails& device, SampleFormat format, DWORD rate)
{
    return (device.sampleKinds & SampleFormatBit(format)) != 0 &&
           std::find(device.rates.begin(), device.rates.end(), rate) != device.rates.end();
}

std::string Names(bool input)
{
    std::string names;
    for (const WaveDeviceDetails& d : List(input))
        names += (names.empty() ? "" : ", ") + d.name;
    return names.empty() ? "none" : names;
}

} // namespace SoundDevices
