// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback card with devices of a test's own, through the waveform-audio
// services: the lists and details follow what the card is given, a chosen
// output is heard on the capture device wired to it and nowhere else, 16-bit,
// 24-bit and float samples come back exactly, streams the device does not
// take are refused, a device pulled out during a measurement fails its
// streams without a hang and comes back when replugged, and the device
// listeners hear every change of the lists.
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr DWORD kAllKinds = WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32;

LoopbackDevice Device(const std::string& name, const std::string& description, DWORD kinds = kAllKinds,
                      std::vector<DWORD> rates = WaveStandardRates(), const std::string& wiredTo = "")
{
    LoopbackDevice d;
    d.name = name;
    d.description = description;
    d.sampleKinds = kinds;
    d.nativeSamples = kinds & WAVE_SAMPLES_F32 ? WAVE_SAMPLES_F32 : WAVE_SAMPLES_S16;
    d.rates = std::move(rates);
    d.wiredTo = wiredTo;
    return d;
}

// Two pairs: "in.a" hears "out.a" (the defaults), "in.b" hears "out.b".
void TwoPairs()
{
    LoopbackCard::SetDevices(
        {Device("in.a", "Line A", WAVE_SAMPLES_S16, {44100, 48000}, "out.a"),
         Device("in.b", "Line B in", kAllKinds, WaveStandardRates(), "out.b")},
        {Device("out.a", "Line A out", WAVE_SAMPLES_S16, {44100, 48000}), Device("out.b", "Line B out")});
}

// The record for a stereo stream of that kind: the plain one for 16 bits,
// the extensible one otherwise.
WAVEFORMATEXTENSIBLE Format(WaveSampleKind kind, DWORD rate, WORD channels = 2)
{
    WAVEFORMATEXTENSIBLE x{};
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
        x.Format.cbSize = 22;
        x.Samples.wValidBitsPerSample = x.Format.wBitsPerSample;
        x.dwChannelMask = channels == 2 ? SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT : SPEAKER_FRONT_LEFT;
        x.SubFormat = kind == WaveSampleKind::F32 ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    return x;
}

// Sample i (interleaved) of a stereo tone at 0.7 of full scale, 997 Hz on
// the left and 1499 Hz on the right, started off zero so that its first
// frame is not silence; in the stream's own bytes.
void PutToneSample(char* p, size_t i, const WaveStreamFormat& f)
{
    const double hz = i % 2 == 0 ? 997.0 : 1499.0;
    const double x = 0.7 * std::sin(2 * M_PI * hz * static_cast<double>(i / 2) / f.rate + 1.0 + (i % 2));
    if (f.kind == WaveSampleKind::F32) {
        const auto s = static_cast<float>(x);
        std::memcpy(p, &s, 4);
    } else if (f.kind == WaveSampleKind::S24) {
        const long v = std::lround(x * 8388607);
        for (int b = 0; b < 3; ++b)
            p[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    } else {
        const auto s = static_cast<int16_t>(std::lround(x * 32767));
        std::memcpy(p, &s, 2);
    }
}

// Plays the tone on one output device from three buffers refilled from the
// callback. A buffer holds an odd number of samples, so that the stream is
// handed frames cut in two.
struct TonePlayer {
    static constexpr size_t kSamples = 2049;
    HWAVEOUT h = nullptr;
    WaveStreamFormat format;
    std::array<std::vector<char>, 3> data;
    std::array<WAVEHDR, 3> hdr{};
    std::atomic<bool> playing{true};
    std::atomic<int> done{0};
    std::mutex mu;
    size_t next = 0; // samples made so far

    MMRESULT Open(UINT device, WaveSampleKind kind, DWORD rate)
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
            hdr[i].dwUser = i;
            waveOutPrepareHeader(h, &hdr[i], sizeof(WAVEHDR));
        }
        for (size_t i = 0; i < data.size(); ++i)
            Queue(i);
        return r;
    }
    // The bytes of the tone's first samples, as they were played.
    std::vector<char> Played(size_t samples) const
    {
        std::vector<char> bytes(samples * format.bytesPerSample);
        for (size_t i = 0; i < samples; ++i)
            PutToneSample(bytes.data() + i * format.bytesPerSample, i, format);
        return bytes;
    }
    void Queue(size_t i)
    {
        std::lock_guard<std::mutex> lk(mu);
        for (size_t s = 0; s < kSamples; ++s)
            PutToneSample(data[i].data() + s * format.bytesPerSample, next + s, format);
        next += kSamples;
        waveOutWrite(h, &hdr[i], sizeof(WAVEHDR));
    }
    static void Proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<TonePlayer*>(instance);
        if (msg != WOM_DONE)
            return;
        self->done++;
        if (self->playing)
            self->Queue(reinterpret_cast<WAVEHDR*>(param1)->dwUser);
    }
    void Close()
    {
        playing = false;
        EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
        for (auto& x : hdr)
            waveOutUnprepareHeader(h, &x, sizeof(WAVEHDR));
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    }
};

// Gathers what one capture device hears, from three buffers queued again
// from the callback.
struct Recorder {
    static constexpr DWORD kBufferBytes = 8192; // not whole frames of 24-bit stereo
    HWAVEIN h = nullptr;
    size_t block = 4;
    std::array<std::vector<char>, 3> data;
    std::array<WAVEHDR, 3> hdr{};
    std::atomic<bool> recording{true};
    std::atomic<int> returned{0};
    std::mutex mu;
    std::vector<char> heard;

    MMRESULT Open(UINT device, WaveSampleKind kind, DWORD rate)
    {
        const WAVEFORMATEXTENSIBLE fmt = Format(kind, rate);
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
    static void Proc(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<Recorder*>(instance);
        if (msg != WIM_DATA)
            return;
        auto* x = reinterpret_cast<WAVEHDR*>(param1);
        self->returned++;
        {
            std::lock_guard<std::mutex> lk(self->mu);
            self->heard.insert(self->heard.end(), x->lpData, x->lpData + x->dwBytesRecorded);
        }
        if (self->recording)
            waveInAddBuffer(hwi, x, sizeof(WAVEHDR));
    }
    size_t Bytes()
    {
        std::lock_guard<std::mutex> lk(mu);
        return heard.size();
    }
    // What was heard from the first frame that is not silence on.
    std::vector<char> FromFirstSound()
    {
        std::lock_guard<std::mutex> lk(mu);
        for (size_t at = 0; at + block <= heard.size(); at += block)
            if (std::any_of(heard.begin() + at, heard.begin() + at + block, [](char c) { return c != 0; }))
                return {heard.begin() + static_cast<long>(at), heard.end()};
        return {};
    }
    void Close()
    {
        recording = false;
        EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        for (auto& x : hdr)
            waveInUnprepareHeader(h, &x, sizeof(WAVEHDR));
        EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    }
};

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class LoopbackDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_oldBackend = GetWaveBackend();
        LoopbackCard::Use();
        LoopbackCard::Reset();
    }
    void TearDown() override
    {
        LoopbackCard::Reset();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
        SetWaveBackend(m_oldBackend);
    }

  private:
    IWaveBackend* m_oldBackend = nullptr;
};

} // namespace

TEST_F(LoopbackDevicesTest, ListsAndDetailsFollowTheDevicesGiven)
{
    // A reset card: one 16-bit device each way, as the program's own capture
    // sees it.
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Loopback");
    EXPECT_EQ(caps.dwFormats, DWORD{WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16});
    WaveDeviceDetails d;
    ASSERT_EQ(waveInGetDeviceDetails(0, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "loopback.capture");
    EXPECT_EQ(d.sampleKinds, WAVE_SAMPLES_S16);

    LoopbackDevice mono = Device("in.c", "Mic C", WAVE_SAMPLES_S24, {96000, 192000});
    mono.channels = 1;
    mono.nativeRate = 96000;
    mono.nativeSamples = WAVE_SAMPLES_S24;
    LoopbackCard::SetDevices({Device("in.a", "Line A"), mono},
                             {Device("out.a", "Line A out"), Device("out.b", "Line B out"),
                              Device("out.c", "Headphones C", WAVE_SAMPLES_F32, {48000})});
    ASSERT_EQ(waveInGetNumDevs(), 2u);
    ASSERT_EQ(waveOutGetNumDevs(), 3u);
    ASSERT_EQ(waveInGetDeviceDetails(1, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "in.c");
    EXPECT_EQ(d.description, "Mic C");
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.nativeRate, 96000u);
    EXPECT_EQ(d.nativeSamples, WAVE_SAMPLES_S24);
    EXPECT_EQ(d.sampleKinds, WAVE_SAMPLES_S24);
    EXPECT_EQ(d.rates, (std::vector<DWORD>{96000, 192000}));
    ASSERT_EQ(waveInGetDevCapsA(1, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Mic C");
    EXPECT_EQ(caps.wChannels, 1);
    EXPECT_EQ(caps.dwFormats, 0u); // no 16-bit stream at the standard rates
    ASSERT_EQ(waveOutGetDeviceDetails(2, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "out.c");
    EXPECT_EQ(d.sampleKinds, WAVE_SAMPLES_F32);
    WAVEOUTCAPSA outCaps{};
    ASSERT_EQ(waveOutGetDevCapsA(1, &outCaps, sizeof(outCaps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(outCaps.szPname, "Line B out");
    EXPECT_EQ(waveOutGetDeviceDetails(3, &d), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDevCapsA(2, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);

    // Unplugged, a device leaves its list and those after it move up; back,
    // it is where it was.
    ASSERT_TRUE(LoopbackCard::Unplug("out.b"));
    EXPECT_FALSE(LoopbackCard::Unplug("out.b"));
    EXPECT_FALSE(LoopbackCard::Unplug("out.z"));
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    ASSERT_EQ(waveOutGetDeviceDetails(1, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "out.c");
    ASSERT_TRUE(LoopbackCard::Replug("out.b"));
    EXPECT_FALSE(LoopbackCard::Replug("out.b"));
    ASSERT_EQ(waveOutGetDeviceDetails(1, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "out.b");

    LoopbackCard::Reset();
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    ASSERT_EQ(waveOutGetDeviceDetails(0, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "loopback.playback");
}

TEST_F(LoopbackDevicesTest, StreamsTheDeviceDoesNotTakeAreRefused)
{
    // "in.a"/"out.a" take 16 bits at 44100 and 48000 Hz; "in.b"/"out.b" all
    // kinds at every standard rate.
    TwoPairs();
    struct Case {
        const char* what;
        UINT device;
        WaveSampleKind kind;
        DWORD rate;
        MMRESULT expected;
    } cases[] = {
        {"16 bits at a rate of the list", 0, WaveSampleKind::S16, 44100, MMSYSERR_NOERROR},
        {"the wave mapper is the first", WAVE_MAPPER, WaveSampleKind::S16, 48000, MMSYSERR_NOERROR},
        {"24 bits on a 16-bit device", 0, WaveSampleKind::S24, 48000, WAVERR_BADFORMAT},
        {"float on a 16-bit device", WAVE_MAPPER, WaveSampleKind::F32, 48000, WAVERR_BADFORMAT},
        {"a standard rate not in the list", 0, WaveSampleKind::S16, 96000, WAVERR_BADFORMAT},
        {"a rate between those of the list", 0, WaveSampleKind::S16, 46000, MMSYSERR_NOERROR},
        {"a rate below the list", 0, WaveSampleKind::S16, 24000, WAVERR_BADFORMAT},
        {"float at 192 kHz on the second", 1, WaveSampleKind::F32, 192000, MMSYSERR_NOERROR},
        {"24 bits at 8 kHz on the second", 1, WaveSampleKind::S24, 8000, MMSYSERR_NOERROR},
        {"a device beyond the list", 2, WaveSampleKind::S16, 48000, MMSYSERR_BADDEVICEID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WAVEFORMATEXTENSIBLE fmt = Format(c.kind, c.rate);
        HWAVEIN hIn = nullptr;
        EXPECT_EQ(waveInOpen(&hIn, c.device, &fmt.Format, 0, 0, CALLBACK_NULL), c.expected);
        if (hIn != nullptr) {
            EXPECT_EQ(waveInClose(hIn), MMSYSERR_NOERROR);
        }
        HWAVEOUT hOut = nullptr;
        EXPECT_EQ(waveOutOpen(&hOut, c.device, &fmt.Format, 0, 0, CALLBACK_NULL), c.expected);
        if (hOut != nullptr) {
            EXPECT_EQ(waveOutClose(hOut), MMSYSERR_NOERROR);
        }
    }
}

// Played on the second output, each kind comes back exactly on the capture
// device wired to it, at rates to 192 kHz; the default capture device hears
// nothing of it.
TEST_F(LoopbackDevicesTest, TheChosenPairCarriesEachKindExactly)
{
    struct Case {
        const char* what;
        WaveSampleKind kind;
        DWORD rate;
    } cases[] = {
        {"float at 96 kHz", WaveSampleKind::F32, 96000},
        {"24 bits at 192 kHz", WaveSampleKind::S24, 192000},
        {"16 bits at 44.1 kHz", WaveSampleKind::S16, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackCard::Reset(); // nothing left in the cables from the case before
        TwoPairs();
        Recorder chosen, other;
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(chosen.Open(1, c.kind, c.rate), MMSYSERR_NOERROR);
        ASSERT_EQ(other.Open(WAVE_MAPPER, WaveSampleKind::S16, 44100), MMSYSERR_NOERROR);
        TonePlayer tone;
        ASSERT_EQ(tone.Open(1, c.kind, c.rate), MMSYSERR_NOERROR);
        // A fifth of a second of the tone, whole.
        const size_t samples = 2 * c.rate / 5;
        const std::vector<char> played = tone.Played(samples);
        EXPECT_TRUE(WaitFor([&] { return chosen.FromFirstSound().size() >= played.size(); }));
        // Capture keeps the card's real-time clock at the stream's own rate
        // (load can only slow it down).
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const double seconds = static_cast<double>(chosen.Bytes()) / (c.rate * chosen.block);
        EXPECT_LE(seconds, 1.05 * took + 0.01) << "captured faster than the clock";
        EXPECT_TRUE(WaitFor([&] { return other.Bytes() >= 4 * Recorder::kBufferBytes; }));
        tone.Close();
        chosen.Close();
        other.Close();

        std::vector<char> heard = chosen.FromFirstSound();
        ASSERT_GE(heard.size(), played.size());
        heard.resize(played.size());
        EXPECT_TRUE(heard == played) << "the tone came back changed";
        EXPECT_EQ(other.FromFirstSound().size(), 0u) << "the default pair carried it";
    }
}

// A device pulled out during a measurement: its streams fail as when the
// server drops them, the loss is heard, stopping and closing work at once,
// and opens of it fail until it is plugged in again.
TEST_F(LoopbackDevicesTest, UnpluggedDuringAMeasurementAndBack)
{
    struct Case {
        const char* what;
        const char* device;
        bool capture;
    } cases[] = {
        {"the capture device", "in.b", true},
        {"the output device", "out.b", false},
    };
    std::atomic<int> losses{0};
    const int listener = AddWaveLossListener([&] { losses++; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoPairs();
        losses = 0;
        Recorder rec;
        TonePlayer tone;
        ASSERT_EQ(rec.Open(1, WaveSampleKind::F32, 48000), MMSYSERR_NOERROR);
        ASSERT_EQ(tone.Open(1, WaveSampleKind::F32, 48000), MMSYSERR_NOERROR);
        ASSERT_TRUE(WaitFor([&] { return rec.FromFirstSound().size() >= Recorder::kBufferBytes; }));

        ASSERT_TRUE(LoopbackCard::Unplug(c.device));
        ASSERT_TRUE(WaitFor([&] { return losses.load() == 1; }));
        EXPECT_EQ(c.capture ? waveInGetNumDevs() : waveOutGetNumDevs(), 1u);
        const WAVEFORMATEXTENSIBLE fmt = Format(WaveSampleKind::F32, 48000);
        HWAVEIN hIn = nullptr;
        HWAVEOUT hOut = nullptr;
        EXPECT_EQ(c.capture ? waveInOpen(&hIn, 1, &fmt.Format, 0, 0, CALLBACK_NULL)
                            : waveOutOpen(&hOut, 1, &fmt.Format, 0, 0, CALLBACK_NULL),
                  MMSYSERR_BADDEVICEID);
        if (c.capture) {
            // Capture counts as stopped: no buffer comes back until the
            // reset hands them all back.
            const int before = rec.returned.load();
            std::this_thread::sleep_for(100ms);
            EXPECT_EQ(rec.returned.load(), before);
            EXPECT_EQ(waveInStop(rec.h), MMSYSERR_NOERROR);
        } else {
            // Playback buffers keep coming back at their pace; the capture
            // wired to the output hears silence.
            const int before = tone.done.load();
            EXPECT_TRUE(WaitFor([&] { return tone.done.load() >= before + 6; }));
            const size_t at = rec.Bytes();
            ASSERT_TRUE(WaitFor([&] { return rec.Bytes() >= at + 2 * Recorder::kBufferBytes; }));
            std::lock_guard<std::mutex> lk(rec.mu);
            EXPECT_TRUE(
                std::all_of(rec.heard.end() - Recorder::kBufferBytes, rec.heard.end(), [](char b) { return b == 0; }));
        }
        const auto stopAt = std::chrono::steady_clock::now();
        tone.Close();
        rec.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 2s) << "stopping waited on the lost device";
        EXPECT_EQ(losses.load(), 1);
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);

        // Plugged in again, the pair carries the tone again.
        ASSERT_TRUE(LoopbackCard::Replug(c.device));
        Recorder again;
        TonePlayer toneAgain;
        ASSERT_EQ(again.Open(1, WaveSampleKind::F32, 48000), MMSYSERR_NOERROR);
        ASSERT_EQ(toneAgain.Open(1, WaveSampleKind::F32, 48000), MMSYSERR_NOERROR);
        EXPECT_TRUE(WaitFor([&] { return again.FromFirstSound().size() >= Recorder::kBufferBytes; }));
        toneAgain.Close();
        again.Close();
    }
    RemoveWaveLossListener(listener);
}

// Every change of the lists reaches the device listeners; what changes
// nothing in them does not; and once the last listener has gone the card
// calls nobody.
TEST_F(LoopbackDevicesTest, DeviceListenersHearEachChangeOfTheLists)
{
    const auto withFaults = [](auto change) {
        LoopbackFaults f = LoopbackCard::Faults();
        change(f);
        LoopbackCard::SetFaults(f);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int heard;
    } cases[] = {
        {"new devices", [] { TwoPairs(); }, 1},
        {"a device unplugged", [] { LoopbackCard::Unplug("in.b"); }, 1},
        {"no such device unplugged", [] { LoopbackCard::Unplug("in.z"); }, 0},
        {"the device replugged", [] { LoopbackCard::Replug("in.b"); }, 1},
        {"the server gone", [&] { withFaults([](LoopbackFaults& f) { f.serverGone = true; }); }, 1},
        {"the server back", [&] { withFaults([](LoopbackFaults& f) { f.serverGone = false; }); }, 1},
        {"a fault of opening only", [&] { withFaults([](LoopbackFaults& f) { f.inOpenFails = true; }); }, 0},
        {"the card reset", [] { LoopbackCard::Reset(); }, 1},
    };
    std::atomic<int> heard{0};
    const int listener = AddWaveDeviceListener([&] { heard++; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = heard.load();
        c.change();
        EXPECT_EQ(heard.load(), before + c.heard);
    }
    RemoveWaveDeviceListener(listener);

    // The card's own watch: stopped, it is not called any more.
    std::atomic<int> watched{0};
    IWaveBackend* card = GetWaveBackend();
    card->WatchDevices([&] { watched++; });
    LoopbackCard::Unplug("loopback.capture");
    EXPECT_EQ(watched.load(), 1);
    card->WatchDevices(nullptr);
    LoopbackCard::Replug("loopback.capture");
    EXPECT_EQ(watched.load(), 1);
}

// A stop of the watch while the watcher is being called waits for that call,
// so that nobody is called after the stop has returned.
TEST_F(LoopbackDevicesTest, StoppingTheWatchWaitsForACallUnderWay)
{
    IWaveBackend* card = GetWaveBackend();
    std::mutex mu;
    std::condition_variable cv;
    bool inside = false;
    bool release = false;
    card->WatchDevices([&] {
        std::unique_lock<std::mutex> lk(mu);
        inside = true;
        cv.notify_all();
        cv.wait_for(lk, 5s, [&] { return release; });
    });
    std::thread change([] { LoopbackCard::Unplug("loopback.playback"); });
    {
        std::unique_lock<std::mutex> lk(mu);
        ASSERT_TRUE(cv.wait_for(lk, 5s, [&] { return inside; }));
    }
    std::atomic<bool> stopped{false};
    std::thread stop([&] {
        card->WatchDevices(nullptr);
        stopped = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(stopped.load()) << "the stop returned while the watcher was still being called";
    {
        std::lock_guard<std::mutex> lk(mu);
        release = true;
    }
    cv.notify_all();
    stop.join();
    change.join();
    EXPECT_TRUE(stopped.load());
}
