// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackBackend.h"

#include "platform/waveaudio/loopback/LoopbackState.h"
#include "platform/waveaudio/loopback/LoopbackStream.h"

#include <algorithm>
#include <cstring>

namespace {

// A standard rate must be in the device's list; a rate between standard ones
// is taken within the list's range, as a server that converts would.
bool TakesRate(const LoopbackDevice& d, DWORD rate)
{
    // An empty list has no smallest or largest rate to dereference below.
    if (d.rates.empty())
        return false;
    const std::vector<DWORD>& standard = WaveStandardRates();
    // With 8000 and 48000 listed, 44100 is refused because it is a standard rate that is not
    // listed, while 46000 lies between the two and is taken.
    if (std::find(standard.begin(), standard.end(), rate) != standard.end())
        return std::find(d.rates.begin(), d.rates.end(), rate) != d.rates.end();
    const auto [lo, hi] = std::minmax_element(d.rates.begin(), d.rates.end());
    return rate >= *lo && rate <= *hi;
}

// Exact match only, unlike TakesRate: the capability bits name fixed rates.
bool Takes(const std::vector<DWORD>& rates, DWORD rate)
{
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

} // namespace

LoopbackBackend& LoopbackBackend::The()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static LoopbackBackend backend;
    return backend;
}

UINT LoopbackBackend::InputDeviceCount()
{
    // Counted anew under the state's lock on each call, so the number can differ from one call to
    // the next.
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    return static_cast<UINT>(c.Listed(true).size());
}

UINT LoopbackBackend::OutputDeviceCount()
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    return static_cast<UINT>(c.Listed(false).size());
}

bool LoopbackBackend::InputDeviceCaps(UINT id, WAVEINCAPSA* caps)
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    // WAVE_MAPPER stands for no single device and gets no capabilities here, whereas Open passes
    // it on to Find.
    const LoopbackDevice* d = id == WAVE_MAPPER ? nullptr : c.Find(true, id);
    if (d == nullptr)
        return false;
    // Cleared first, since the format bits below are only ever added.
    std::memset(caps, 0, sizeof(*caps));
    CopyDeviceName(caps->szPname, sizeof(caps->szPname), d->description.empty() ? d->name : d->description);
    // Streams are stereo whatever the device has (the card converts).
    if (d->sampleKinds & WAVE_SAMPLES_S16) {
        caps->dwFormats |= Takes(d->rates, 11025) ? WAVE_FORMAT_1S16 : 0;
        caps->dwFormats |= Takes(d->rates, 22050) ? WAVE_FORMAT_2S16 : 0;
        caps->dwFormats |= Takes(d->rates, 44100) ? WAVE_FORMAT_4S16 : 0;
        caps->dwFormats |= Takes(d->rates, 48000) ? WAVE_FORMAT_48S16 : 0;
    }
    // The monoCapture fault makes any input report one channel, whatever the device has.
    caps->wChannels = c.faults.monoCapture ? 1 : d->channels;
    return true;
}

bool LoopbackBackend::DeviceDetails(bool input, UINT id, WaveDeviceDetails* details)
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    const LoopbackDevice* d = id == WAVE_MAPPER ? nullptr : c.Find(input, id);
    if (d == nullptr)
        return false;
    // Copied while the lock is held, so the caller's record stays good when the device list
    // changes later.
    details->name = d->name;
    details->description = d->description;
    // The fault applies to inputs alone; an output keeps its own channel count.
    details->channels = input && c.faults.monoCapture ? 1 : d->channels;
    details->nativeRate = d->nativeRate;
    details->nativeSamples = d->nativeSamples;
    details->sampleKinds = d->sampleKinds;
    details->rates = d->rates;
    return true;
}

void LoopbackBackend::WatchDevices(std::function<void()> onChange)
{
    // An empty function ends the watch, which is how UpdateWatch in WaveDeviceListeners.cpp stops
    // it. Unlike the other calls, this one does not take mu itself.
    LoopbackState::The().Watch(std::move(onChange));
}

std::unique_ptr<IWaveStream> LoopbackBackend::OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    return Open(true, deviceId, fmt, err);
}

std::unique_ptr<IWaveStream> LoopbackBackend::OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    return Open(false, deviceId, fmt, err);
}

std::unique_ptr<IWaveStream> LoopbackBackend::Open(bool input, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
{
    // Needs nothing of the card's state, so a bad record is turned down before the lock is taken,
    // whatever the device or the faults.
    const std::optional<WaveStreamFormat> f = DecodeWaveFormat(fmt);
    if (!f) {
        *err = WAVERR_BADFORMAT;
        return nullptr;
    }
    LoopbackState& c = LoopbackState::The();
    // Held until the stream is made, so the device cannot change between the checks and the use of
    // its names. The stream's constructor must not lock mu again.
    std::lock_guard<std::mutex> lk(c.mu);
    const LoopbackDevice* d = c.Find(input, deviceId);
    // The order decides which error wins: with the server gone, a wrong device id still gives
    // MMSYSERR_NODRIVER, and a busy device is reported before a format it does not take. On
    // success err is not written. A capture stream is given the name its device is wired to, a
    // playback stream its own, so the two match when they belong together.
    if (c.faults.serverGone)
        *err = MMSYSERR_NODRIVER;
    else if (d == nullptr)
        *err = MMSYSERR_BADDEVICEID;
    else if (input ? c.faults.inOpenFails : c.faults.outOpenFails)
        *err = MMSYSERR_ALLOCATED;
    else if ((d->sampleKinds & WaveSamplesBit(f->kind)) == 0 || !TakesRate(*d, f->rate))
        *err = WAVERR_BADFORMAT;
    else
        return std::make_unique<LoopbackStream>(input, *f, d->name, input ? d->wiredTo : d->name);
    return nullptr;
}
