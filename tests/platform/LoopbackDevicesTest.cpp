// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/LoopbackDevicesTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

// Puts the loopback card in place of the current wave backend for one test and drives it through
// the waveOut and waveIn calls. The player turns a computed tone into buffers, a wired input
// passes on what its output plays, and the recorder gathers those bytes for comparison. Both keep
// their stream going by queuing each returned buffer again from the callback, until Close clears a
// flag. A test has to close what it opened, since TearDown expects no open streams before it
// restores the old backend.
void LoopbackDevicesTest::SetUp()
{
    m_oldBackend = GetWaveBackend();
    LoopbackCard::Use();
    LoopbackCard::Reset();
}

void LoopbackDevicesTest::TearDown()
{
    LoopbackCard::Reset();
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    SetWaveBackend(m_oldBackend);
}

LoopbackDevice LoopbackDevicesTest::Device(const std::string& name, const std::string& description, DWORD kinds,
                                           std::vector<DWORD> rates, const std::string& wiredTo)
{
    LoopbackDevice d;
    d.name = name;
    d.description = description;
    d.sampleKinds = kinds;
    // Float is the native format wherever the device takes it, 16 bits in every other case.
    d.nativeSamples = kinds & WAVE_SAMPLES_F32 ? WAVE_SAMPLES_F32 : WAVE_SAMPLES_S16;
    d.rates = std::move(rates);
    d.wiredTo = wiredTo;
    return d;
}

void LoopbackDevicesTest::TwoPairs()
{
    LoopbackCard::SetDevices(
        {Device("in.a", "Line A", WAVE_SAMPLES_S16, {44100, 48000}, "out.a"),
         Device("in.b", "Line B in", kAllKinds, WaveStandardRates(), "out.b")},
        {Device("out.a", "Line A out", WAVE_SAMPLES_S16, {44100, 48000}), Device("out.b", "Line B out")});
}

// The predicate is tried before the clock is read, so one that already holds succeeds even with a
// zero timeout. It runs on the caller's thread, so what it shares with the callbacks must be
// atomic or locked.
bool LoopbackDevicesTest::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

WAVEFORMATEXTENSIBLE LoopbackDevicesTest::Format(WaveSampleKind kind, DWORD rate)
{
    const WORD channels = 2;
    WAVEFORMATEXTENSIBLE x{};
    // 24-bit samples are packed in three bytes, which makes a stereo frame 6 bytes, not 8.
    const WORD bytes = kind == WaveSampleKind::S16 ? 2 : kind == WaveSampleKind::S24 ? 3 : 4;
    x.Format.wFormatTag = kind == WaveSampleKind::S16 ? WAVE_FORMAT_PCM : WAVE_FORMAT_EXTENSIBLE;
    x.Format.nChannels = channels;
    x.Format.nSamplesPerSec = rate;
    x.Format.wBitsPerSample = static_cast<WORD>(8 * bytes);
    x.Format.nBlockAlign = static_cast<WORD>(channels * bytes);
    // Ten times too many on purpose: the card paces a stream by its rate and
    // block, whatever the record claims.
    x.Format.nAvgBytesPerSec = 10 * rate * x.Format.nBlockAlign;
    if (kind != WaveSampleKind::S16) {
        // The extensible record adds 22 bytes to the plain one: 2 for the valid bits, 4 for the
        // channel mask and 16 for the subformat.
        x.Format.cbSize = 22;
        x.Samples.wValidBitsPerSample = x.Format.wBitsPerSample;
        x.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        x.SubFormat = kind == WaveSampleKind::F32 ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    return x;
}

void LoopbackDevicesTest::PutToneSample(char* p, size_t i, const WaveStreamFormat& f)
{
    // Even samples are left and odd ones right, and i / 2 is the frame number. The value depends
    // on nothing but i and the format, which lets Played make the same bytes again later.
    const double hz = i % 2 == 0 ? 997.0 : 1499.0;
    const double x = 0.7 * std::sin(2 * M_PI * hz * static_cast<double>(i / 2) / f.rate + 1.0 + (i % 2));
    if (f.kind == WaveSampleKind::F32) {
        const auto s = static_cast<float>(x);
        std::memcpy(p, &s, 4);
    } else if (f.kind == WaveSampleKind::S24) {
        // Stored lowest byte first: 0.5 becomes 4194304, or 0x400000, written as 00 00 40.
        const long v = std::lround(x * 8388607);
        for (int b = 0; b < 3; ++b)
            p[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    } else {
        const auto s = static_cast<int16_t>(std::lround(x * 32767));
        std::memcpy(p, &s, 2);
    }
}

double LoopbackDevicesTest::SampleValue(const char* p, WaveSampleKind kind)
{
    if (kind == WaveSampleKind::F32) {
        float s;
        std::memcpy(&s, p, 4);
        return s;
    }
    if (kind == WaveSampleKind::S24) {
        // Just the top byte is read as signed, so it alone carries the sign: FF FF FF gives 65535
        // | -65536, which is -1.
        const int32_t v =
            static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8 | static_cast<int8_t>(p[2]) * 65536;
        return v / 8388608.0;
    }
    int16_t s;
    std::memcpy(&s, p, 2);
    return s / 32768.0;
}

double LoopbackDevicesTest::Captured(double x, WaveSampleKind kind)
{
    if (kind == WaveSampleKind::F32)
        return static_cast<float>(std::clamp(x, -1.0, 1.0));
    const double full = kind == WaveSampleKind::S24 ? 8388608.0 : 32768.0;
    // The top step lies one below full scale: at 16 bits, 1.0 comes back as 32767/32768 while -1.0
    // stays -1.0.
    return std::clamp(std::round(x * full), -full, full - 1) / full;
}

MMRESULT LoopbackDevicesTest::TonePlayer::Open(UINT device, WaveSampleKind kind, DWORD rate)
{
    const WAVEFORMATEXTENSIBLE fmt = Format(kind, rate);
    format = *DecodeWaveFormat(fmt.Format);
    const MMRESULT r = waveOutOpen(&h, device, &fmt.Format, reinterpret_cast<DWORD_PTR>(&Proc),
                                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR)
        return r;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i].resize(kSamples * format.bytesPerSample);
        hdr[i].lpData = data[i].data();
        hdr[i].dwBufferLength = static_cast<DWORD>(data[i].size());
        // The index travels with the header so that Proc knows which buffer to refill.
        hdr[i].dwUser = i;
        waveOutPrepareHeader(h, &hdr[i], sizeof(WAVEHDR));
    }
    // Queuing waits until all the headers are prepared, because callbacks may start with the first
    // write.
    for (size_t i = 0; i < data.size(); ++i)
        Queue(i);
    return r;
}

std::vector<char> LoopbackDevicesTest::TonePlayer::Played(size_t samples) const
{
    std::vector<char> bytes(samples * format.bytesPerSample);
    for (size_t i = 0; i < samples; ++i)
        PutToneSample(bytes.data() + i * format.bytesPerSample, i, format);
    return bytes;
}

void LoopbackDevicesTest::TonePlayer::Queue(size_t i)
{
    // The lock spans filling, counting and writing, so that buffers reach the device in the order
    // of their samples. They start at samples 0, 2049, 4098 and so on, the second therefore on a
    // right-channel sample.
    std::lock_guard<std::mutex> lk(mu);
    for (size_t s = 0; s < kSamples; ++s)
        PutToneSample(data[i].data() + s * format.bytesPerSample, next + s, format);
    next += kSamples;
    waveOutWrite(h, &hdr[i], sizeof(WAVEHDR));
}

void LoopbackDevicesTest::TonePlayer::Proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<TonePlayer*>(instance);
    if (msg != WOM_DONE)
        return;
    // Counted before the flag is checked, so buffers handed back by the reset in Close count too.
    self->done++;
    if (self->playing)
        self->Queue(reinterpret_cast<WAVEHDR*>(param1)->dwUser);
}

void LoopbackDevicesTest::TonePlayer::Close()
{
    // Cleared before the reset, which returns the pending buffers through Proc; they would
    // otherwise be queued again and keep the device from closing.
    playing = false;
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    for (auto& x : hdr)
        waveOutUnprepareHeader(h, &x, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

MMRESULT LoopbackDevicesTest::Recorder::Open(UINT device, WaveSampleKind kind, DWORD rate)
{
    const WAVEFORMATEXTENSIBLE fmt = Format(kind, rate);
    // FromFirstSound steps by this frame size.
    block = fmt.Format.nBlockAlign;
    const MMRESULT r = waveInOpen(&h, device, &fmt.Format, reinterpret_cast<DWORD_PTR>(&Proc),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR)
        return r;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i].resize(kBufferBytes);
        hdr[i].lpData = data[i].data();
        hdr[i].dwBufferLength = kBufferBytes;
        waveInPrepareHeader(h, &hdr[i], sizeof(WAVEHDR));
        waveInAddBuffer(h, &hdr[i], sizeof(WAVEHDR));
    }
    return waveInStart(h);
}

void LoopbackDevicesTest::Recorder::Proc(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* self = reinterpret_cast<Recorder*>(instance);
    if (msg != WIM_DATA)
        return;
    auto* x = reinterpret_cast<WAVEHDR*>(param1);
    self->returned++;
    {
        std::lock_guard<std::mutex> lk(self->mu);
        // Takes the recorded length, as a reset can return a buffer partly filled. The copy must
        // come before the buffer is queued again, when the device may overwrite it.
        self->heard.insert(self->heard.end(), x->lpData, x->lpData + x->dwBytesRecorded);
    }
    if (self->recording)
        waveInAddBuffer(hwi, x, sizeof(WAVEHDR));
}

size_t LoopbackDevicesTest::Recorder::Bytes()
{
    std::lock_guard<std::mutex> lk(mu);
    return heard.size();
}

std::vector<char> LoopbackDevicesTest::Recorder::FromFirstSound()
{
    std::lock_guard<std::mutex> lk(mu);
    // Searching in whole frames keeps the channels aligned: with 4-byte frames and a first nonzero
    // byte at 13, the result starts at 12. It is empty if all was silence.
    for (size_t at = 0; at + block <= heard.size(); at += block)
        if (std::any_of(heard.begin() + at, heard.begin() + at + block, [](char c) { return c != 0; }))
            return {heard.begin() + static_cast<long>(at), heard.end()};
    return {};
}

void LoopbackDevicesTest::Recorder::Close()
{
    // Stops the requeuing before the reset, as in the player. What the last buffers hold is still
    // kept, since Proc appends it before looking at this flag.
    recording = false;
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    for (auto& x : hdr)
        waveInUnprepareHeader(h, &x, sizeof(WAVEHDR));
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}
