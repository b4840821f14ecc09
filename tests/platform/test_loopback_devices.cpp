// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback card with devices of a test's own, through the waveform-audio
// services: the lists and details follow what the card is given, a chosen
// output is heard on the capture device wired to it and nowhere else, 16-bit,
// 24-bit and float samples come back exactly, streams the device does not
// take are refused, a device pulled out during a measurement fails its
// streams without a hang and comes back when replugged, and the device
// listeners hear every change of the lists.
#include "tests/platform/LoopbackDevicesTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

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

// A capture of another kind than the output gets the samples rounded to its
// own, and what the circuit's gain takes past full scale is clipped there,
// float too.
TEST_F(LoopbackDevicesTest, ACaptureOfAnotherKindGetsTheSamplesRoundedAndClipped)
{
    using K = WaveSampleKind;
    struct Case {
        const char* what;
        K played;
        K heard;
        double gain;
    } cases[] = {
        {"float into 16 bits", K::F32, K::S16, 1.0},       {"24 bits into 16 bits", K::S24, K::S16, 1.0},
        {"float into 24 bits", K::F32, K::S24, 1.0},       {"16 bits into float", K::S16, K::F32, 1.0},
        {"float doubled into float", K::F32, K::F32, 2.0}, {"24 bits doubled into 24 bits", K::S24, K::S24, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackCard::Reset();
        TwoPairs();
        LoopbackCircuit circuit;
        circuit.gain = c.gain;
        LoopbackCard::SetCircuit(circuit);
        Recorder rec;
        TonePlayer tone;
        ASSERT_EQ(rec.Open(1, c.heard, 48000), MMSYSERR_NOERROR);
        ASSERT_EQ(tone.Open(1, c.played, 48000), MMSYSERR_NOERROR);
        const size_t samples = 2 * 48000 / 10;
        const size_t heardBytes = rec.block / 2;
        EXPECT_TRUE(WaitFor([&] { return rec.FromFirstSound().size() >= samples * heardBytes; }));
        tone.Close();
        rec.Close();

        const std::vector<char> played = tone.Played(samples);
        const std::vector<char> heard = rec.FromFirstSound();
        ASSERT_GE(heard.size(), samples * heardBytes);
        size_t wrong = 0, firstWrong = 0, clipped = 0;
        for (size_t i = 0; i < samples; ++i) {
            const double x = c.gain * SampleValue(&played[i * tone.format.bytesPerSample], c.played);
            if (SampleValue(&heard[i * heardBytes], c.heard) != Captured(x, c.heard) && wrong++ == 0)
                firstWrong = i;
            clipped += std::abs(x) > 1.0;
        }
        EXPECT_EQ(wrong, 0u) << "first at sample " << firstWrong;
        EXPECT_EQ(clipped > 0, c.gain > 1.0);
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
