// SPDX-License-Identifier: GPL-3.0-or-later
// Devices chosen by name on the PulseAudio back end, against a private
// daemon: the details that name a device with its own rate and format, the
// listeners that hear devices come and go, and a pinned stream that ends
// with its device where another would move to the default.
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/pulse/PulseBackend.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::optional<std::string> LoadSink(const std::string& name, const std::string& more = "")
{
    return PrivatePulseTest::Pactl("load-module module-null-sink sink_name=" + name +
                                   " sink_properties=device.description=" + name + (more.empty() ? "" : " " + more));
}

// The number of the device of that name in the present list.
std::optional<UINT> Find(bool input, const std::string& name)
{
    const UINT n = input ? waveInGetNumDevs() : waveOutGetNumDevs();
    for (UINT id = 0; id < n; ++id) {
        WaveDeviceDetails d;
        if ((input ? waveInGetDeviceDetails(id, &d) : waveOutGetDeviceDetails(id, &d)) == MMSYSERR_NOERROR &&
            d.name == name)
            return id;
    }
    return std::nullopt;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PulseDevicesTest : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        PrivatePulseTest::SetUp();
        m_oldBackend = GetWaveBackend();
        SetWaveBackend(nullptr);
    }
    void TearDown() override
    {
        SetWaveBackend(m_oldBackend);
        PrivatePulseTest::TearDown();
    }

  private:
    IWaveBackend* m_oldBackend = nullptr;
};

TEST_F(PulseDevicesTest, DetailsNameADeviceWithItsOwnRateAndFormat)
{
    ASSERT_TRUE(LoadSink("lab_f96", "format=float32le rate=96000 channels=2"));
    const std::optional<UINT> out = Find(false, "lab_f96");
    const std::optional<UINT> in = Find(true, "lab_f96.monitor");
    ASSERT_TRUE(out && in);

    WaveDeviceDetails d;
    ASSERT_EQ(waveOutGetDeviceDetails(*out, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.description, "lab_f96");
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.nativeRate, 96000u);
    EXPECT_EQ(d.nativeSamples, WAVE_SAMPLES_F32);
    EXPECT_EQ(d.sampleKinds, WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32);
    for (DWORD rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
        EXPECT_NE(std::find(d.rates.begin(), d.rates.end(), rate), d.rates.end()) << rate;
    ASSERT_EQ(waveInGetDeviceDetails(*in, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.description, "Monitor of lab_f96");
    EXPECT_EQ(d.nativeRate, 96000u);
    // The default null sink, at 48000 Hz (in 16 bits on PulseAudio, in
    // float on PipeWire).
    ASSERT_EQ(waveOutGetDeviceDetails(0, &d), MMSYSERR_NOERROR);
    EXPECT_EQ(d.name, "soundlab_null");
    EXPECT_EQ(d.nativeRate, 48000u);
    EXPECT_NE(d.nativeSamples, 0u);

    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(*out, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "lab_f96");
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_EQ(caps.dwFormats & WAVE_FORMAT_48S16, WAVE_FORMAT_48S16);
    EXPECT_EQ(waveOutGetDevCapsA(waveOutGetNumDevs(), &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetDeviceDetails(waveInGetNumDevs(), &d), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDeviceDetails(0, nullptr), MMSYSERR_INVALPARAM);
}

TEST_F(PulseDevicesTest, ListenersHearDevicesComeAndGoUntilTheyLeave)
{
    std::atomic<int> heard{0};
    const int id = AddWaveDeviceListener([&heard] { ++heard; });
    std::this_thread::sleep_for(200ms); // what the watch's start may tell
    int before = heard;
    const std::optional<std::string> module = LoadSink("lab_plugged");
    ASSERT_TRUE(module);
    EXPECT_TRUE(WaitFor([&] { return heard > before; }, 3s)) << "a sink plugged in";
    std::this_thread::sleep_for(200ms);
    before = heard;
    ASSERT_TRUE(Pactl("unload-module " + *module));
    EXPECT_TRUE(WaitFor([&] { return heard > before; }, 3s)) << "a sink pulled out";
    EXPECT_FALSE(Find(false, "lab_plugged").has_value());

    RemoveWaveDeviceListener(id);
    before = heard;
    ASSERT_TRUE(LoadSink("lab_unheard"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(heard, before) << "a listener that left";
}

TEST_F(PulseDevicesTest, APinnedStreamEndsWithItsDeviceWhereAnotherMovesToTheDefault)
{
    const WAVEFORMATEX fmt = ToneFormat(48000);
    const std::vector<int16_t> tone = MakeStereoTone(1000, 1000, 48000, 480, 1000);
    for (const bool pinned : {true, false}) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        const std::optional<std::string> module = LoadSink("lab_pulled");
        ASSERT_TRUE(module);
        const std::optional<UINT> id = Find(false, "lab_pulled");
        ASSERT_TRUE(id);
        MMRESULT err = MMSYSERR_ERROR;
        std::unique_ptr<IWaveStream> stream =
            pinned ? PulseBackend().OpenPinned(false, *id, fmt, &err) : PulseBackend().OpenOutput(*id, fmt, &err);
        ASSERT_NE(stream, nullptr) << err;
        const int bytes = static_cast<int>(tone.size() * sizeof(int16_t));
        ASSERT_EQ(stream->Write(tone.data(), bytes), bytes);
        ASSERT_TRUE(Pactl("unload-module " + *module));
        // Written on at the pace it plays: a stream that went with its sink
        // fails within a moment, one that moved keeps playing.
        int failedAt = -1;
        for (int i = 0; i < 100 && failedAt < 0; ++i)
            if (stream->Write(tone.data(), bytes) < 0 || stream->Lost())
                failedAt = i;
        if (pinned)
            EXPECT_GE(failedAt, 0) << "a pinned stream went on after its sink was gone";
        else
            EXPECT_LT(failedAt, 0) << "a stream free to move failed instead of moving to the default";
    }
}

// A capture pinned to a source that is pulled out ends, and says so to the
// device listeners alone: the server is still there, and whoever listens for
// its loss (the audio manager) must not take a card pulled out for it.
TEST_F(PulseDevicesTest, APinnedCaptureThatLosesItsSourceIsNoServerLost)
{
    const std::optional<std::string> module = LoadSink("lab_unplugged");
    ASSERT_TRUE(module);
    const std::optional<UINT> id = Find(true, "lab_unplugged.monitor");
    ASSERT_TRUE(id);
    std::atomic<int> losses{0}, buffers{0};
    const int lossId = AddWaveLossListener([&losses] { ++losses; });
    const WAVEFORMATEX fmt = ToneFormat(48000);
    struct Capture {
        std::atomic<int>* buffers;
        static void Proc(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
        {
            if (msg != WIM_DATA)
                return;
            auto* self = reinterpret_cast<Capture*>(instance);
            ++*self->buffers;
            waveInAddBuffer(hwi, reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
        }
    } capture{&buffers};
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, *id, &fmt, reinterpret_cast<DWORD_PTR>(&Capture::Proc),
                         reinterpret_cast<DWORD_PTR>(&capture), CALLBACK_FUNCTION | WAVE_OPEN_PINNED),
              MMSYSERR_NOERROR);
    std::vector<std::vector<char>> data(3, std::vector<char>(4096));
    std::vector<WAVEHDR> hdr(3);
    for (size_t i = 0; i < hdr.size(); ++i) {
        hdr[i].lpData = data[i].data();
        hdr[i].dwBufferLength = static_cast<DWORD>(data[i].size());
        waveInPrepareHeader(h, &hdr[i], sizeof(WAVEHDR));
        waveInAddBuffer(h, &hdr[i], sizeof(WAVEHDR));
    }
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor([&] { return buffers > 3; }, 3s)) << "capture runs";
    ASSERT_TRUE(Pactl("unload-module " + *module));
    // Ended: no buffer comes for half a second, some time after.
    int last = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
            const int now = buffers;
            if (now == last)
                return true;
            last = now;
            std::this_thread::sleep_for(500ms);
            return false;
        },
        5s));
    EXPECT_EQ(losses.load(), 0) << "a source pulled out was told as the server gone";
    RemoveWaveLossListener(lossId);
    waveInReset(h);
    for (WAVEHDR& x : hdr)
        waveInUnprepareHeader(h, &x, sizeof(WAVEHDR));
    waveInClose(h);
}

} // namespace
