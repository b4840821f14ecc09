// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DeviceList.h"

#include "app/cli/CommandLine.h"
#include "audio/SoundDevices.h"

#include <algorithm>

namespace DeviceList {

namespace {

// Prints the sound devices as a table of tab-separated lines under a "#" heading, inputs before
// outputs. Print first makes sure there is a device at all, then writes what Text gathers from
// SoundDevices::List, one Line per device. Its return value is an exit code of the program.
std::string SamplesName(DWORD bit)
{
    for (SampleFormat f : {SampleFormat::S16, SampleFormat::S24, SampleFormat::F32})
        if (SampleFormatBit(f) == bit)
            return SampleFormatName(f);
    return "other";
}

std::string Line(const char* side, const WaveDeviceDetails& d)
{
    std::string rates, formats;
    // Walks the program's own rates, so the column follows their order and leaves out device rates
    // no measurement takes.
    for (unsigned rate : CommandLine::kRates)
        if (std::find(d.rates.begin(), d.rates.end(), rate) != d.rates.end())
            rates += (rates.empty() ? "" : ",") + std::to_string(rate);
    for (SampleFormat f : {SampleFormat::S16, SampleFormat::S24, SampleFormat::F32})
        if ((d.sampleKinds & SampleFormatBit(f)) != 0)
            formats += (formats.empty() ? "" : ",") + std::string(SampleFormatName(f));
    // A native rate or format of 0 is unknown and shown as "?".
    std::string own = d.nativeRate != 0 ? std::to_string(d.nativeRate) + " Hz" : "? Hz";
    own += " " + (d.nativeSamples != 0 ? SamplesName(d.nativeSamples) : std::string("?"));
    // Empty lists become "-", so no column is blank.
    return std::string(side) + "\t" + d.name + "\t" + d.description + "\t" + std::to_string(d.channels) + "\t" +
           (rates.empty() ? "-" : rates) + "\t" + (formats.empty() ? "-" : formats) + "\t" + own + "\n";
}

} // namespace

std::string Text()
{
    std::string text = "# kind\tname\tdescription\tchannels\trates\tformats\town rate and format\n";
    for (const bool input : {true, false})
        for (const WaveDeviceDetails& d : SoundDevices::List(input))
            text += Line(input ? "input" : "output", d);
    return text;
}

int Print(std::FILE* out, const std::string& program)
{
    if (waveInGetNumDevs() == 0 && waveOutGetNumDevs() == 0) {
        std::fprintf(stderr,
                     "%s: no sound server answers, or it has no devices (PulseAudio or PipeWire; "
                     "PULSE_SERVER chooses another)\n",
                     program.c_str());
        return kExitNoDevice;
    }
    const std::string text = Text();
    // fputs may only fill the buffer; the flush brings out a write error, such as a full disk,
    // while it can still be returned.
    if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0)
        return kExitFile;
    return kExitOk;
}

} // namespace DeviceList
