// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform-audio services on the PulseAudio back end, end to end: buffers
// played with waveOutWrite through a private daemon come back through waveIn
// on the null sink's monitor, at their frequency and scaled by the volume word.
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveBackend.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr DWORD kRate = 48000;
constexpr DWORD kBufferBytes = 8192;
constexpr double kAmplitude = 8000;
constexpr double kLeftHz = 1000;
constexpr double kRightHz = 1500;

// Three playback buffers that keep a continuous tone going: each one played
// is refilled with the next piece and queued again from the callback, as the
// playback device does.
struct TonePlayback {
    HWAVEOUT hOut = nullptr;
    std::array<std::vector<char>, 3> data;
    std::array<WAVEHDR, 3> hdr{};
    std::atomic<bool> playing{true};
    // The first buffer can come back before the third is queued: filling and
    // queueing go together, so the pieces play in the order they were made.
    std::mutex mu;
    size_t nextFrame = 0;

    void Queue(int i)
    {
        std::lock_guard<std::mutex> lk(mu);
        const size_t frames = kBufferBytes / 4;
        const std::vector<int16_t> tone = MakeStereoTone(kLeftHz, kRightHz, kRate, frames, kAmplitude, nextFrame);
        nextFrame += frames;
        std::memcpy(data[i].data(), tone.data(), kBufferBytes);
        waveOutWrite(hOut, &hdr[i], sizeof(WAVEHDR));
    }

    static void Proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<TonePlayback*>(instance);
        if (msg != WOM_DONE || !self->playing)
            return;
        self->Queue(static_cast<int>(reinterpret_cast<WAVEHDR*>(param1)->dwUser));
    }
};

// Three capture buffers whose contents are gathered as they come back; each
// is queued again from the callback, as the capture device does.
struct Recording {
    HWAVEIN hIn = nullptr;
    std::array<std::vector<char>, 3> data;
    std::array<WAVEHDR, 3> hdr{};
    std::atomic<bool> recording{true};
    std::mutex mu;
    std::condition_variable cv;
    std::vector<int16_t> samples;

    static void Proc(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<Recording*>(instance);
        if (msg != WIM_DATA || !self->recording)
            return;
        auto* h = reinterpret_cast<WAVEHDR*>(param1);
        {
            std::lock_guard<std::mutex> lk(self->mu);
            const auto* s = reinterpret_cast<const int16_t*>(h->lpData);
            self->samples.insert(self->samples.end(), s, s + h->dwBytesRecorded / 2);
        }
        self->cv.notify_all();
        waveInAddBuffer(hwi, h, sizeof(WAVEHDR));
    }

    // Waits until `frames` frames louder than `level` have followed the
    // first loud one; returns those frames after skipping `skipFrames`.
    std::vector<int16_t> WaitForLoud(int level, size_t skipFrames, size_t frames, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lk(mu);
        std::vector<int16_t> result;
        cv.wait_for(lk, timeout, [&] {
            const size_t total = samples.size() / 2;
            for (size_t i = 0; i < total; ++i) {
                if (std::abs(samples[2 * i]) > level || std::abs(samples[2 * i + 1]) > level) {
                    const size_t first = i + skipFrames;
                    if (total < first + frames)
                        return false;
                    result.assign(samples.begin() + static_cast<std::ptrdiff_t>(2 * first),
                                  samples.begin() + static_cast<std::ptrdiff_t>(2 * (first + frames)));
                    return true;
                }
            }
            return false;
        });
        return result;
    }
};

class PulseWaveAudioTest : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        PrivatePulseTest::SetUp();
        m_oldBackend = GetWaveBackend();
        SetWaveBackend(nullptr);
    }
    void TearDown() override
    {
        waveOutSetVolume(nullptr, 0xFFFFFFFF);
        SetWaveBackend(m_oldBackend);
        PrivatePulseTest::TearDown();
    }

  private:
    IWaveBackend* m_oldBackend = nullptr;
};

TEST_F(PulseWaveAudioTest, TonePlayedComesBackAtItsFrequencyScaledByTheVolumeWord)
{
    ASSERT_GE(waveInGetNumDevs(), 1u);
    ASSERT_GE(waveOutGetNumDevs(), 1u);
    struct Case {
        DWORD volume;
        double left;
        double right;
    };
    // The left channel's volume is the low word.
    for (const Case c : {Case{0xFFFFFFFF, 1.0, 1.0}, Case{0x40004000, 0.25, 0.25}, Case{0xFFFF4000, 0.25, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "volume 0x" << std::hex << c.volume);
        ASSERT_EQ(waveOutSetVolume(nullptr, c.volume), MMSYSERR_NOERROR);
        DWORD volume = 0;
        ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
        EXPECT_EQ(volume, c.volume);

        const WAVEFORMATEX fmt = ToneFormat(kRate);
        Recording rec;
        ASSERT_EQ(waveInOpen(&rec.hIn, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&Recording::Proc),
                             reinterpret_cast<DWORD_PTR>(&rec), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        for (int i = 0; i < 3; ++i) {
            rec.data[i].resize(kBufferBytes);
            rec.hdr[i].lpData = rec.data[i].data();
            rec.hdr[i].dwBufferLength = kBufferBytes;
            rec.hdr[i].dwUser = static_cast<DWORD_PTR>(i);
            waveInPrepareHeader(rec.hIn, &rec.hdr[i], sizeof(WAVEHDR));
            waveInAddBuffer(rec.hIn, &rec.hdr[i], sizeof(WAVEHDR));
        }
        ASSERT_EQ(waveInStart(rec.hIn), MMSYSERR_NOERROR);

        TonePlayback play;
        ASSERT_EQ(waveOutOpen(&play.hOut, 0, &fmt, reinterpret_cast<DWORD_PTR>(&TonePlayback::Proc),
                              reinterpret_cast<DWORD_PTR>(&play), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        for (int i = 0; i < 3; ++i) {
            play.data[i].resize(kBufferBytes);
            play.hdr[i].lpData = play.data[i].data();
            play.hdr[i].dwBufferLength = kBufferBytes;
            play.hdr[i].dwUser = static_cast<DWORD_PTR>(i);
            waveOutPrepareHeader(play.hOut, &play.hdr[i], sizeof(WAVEHDR));
        }
        for (int i = 0; i < 3; ++i)
            play.Queue(i);

        // 800 ms of tone, after the first 50 ms of it. On a loaded machine the
        // playback can run dry for a moment, which leaves a gap of silence;
        // a gap only lowers the level, so the loudest 200 ms stretch is one
        // without a gap.
        const std::vector<int16_t> heardAll = rec.WaitForLoud(500, kRate / 20, kRate * 4 / 5, 5s);
        std::vector<int16_t> heard;
        if (!heardAll.empty()) {
            const size_t window = kRate / 5;
            size_t best = 0;
            double bestLevel = -1;
            for (size_t start = 0; start + window <= heardAll.size() / 2; start += kRate / 100) {
                const double level = ToneAmplitude(heardAll.data() + 2 * start, window, 0, kLeftHz, kRate);
                if (level > bestLevel) {
                    bestLevel = level;
                    best = start;
                }
            }
            heard.assign(heardAll.begin() + static_cast<std::ptrdiff_t>(2 * best),
                         heardAll.begin() + static_cast<std::ptrdiff_t>(2 * (best + window)));
        }

        play.playing = false;
        EXPECT_EQ(waveOutReset(play.hOut), MMSYSERR_NOERROR);
        for (auto& h : play.hdr)
            waveOutUnprepareHeader(play.hOut, &h, sizeof(WAVEHDR));
        EXPECT_EQ(waveOutClose(play.hOut), MMSYSERR_NOERROR);
        rec.recording = false;
        EXPECT_EQ(waveInReset(rec.hIn), MMSYSERR_NOERROR);
        for (auto& h : rec.hdr)
            waveInUnprepareHeader(rec.hIn, &h, sizeof(WAVEHDR));
        EXPECT_EQ(waveInClose(rec.hIn), MMSYSERR_NOERROR);

        ASSERT_FALSE(heard.empty()) << "the tone never came back";
        const size_t frames = heard.size() / 2;
        EXPECT_NEAR(ToneAmplitude(heard.data(), frames, 0, kLeftHz, kRate), kAmplitude * c.left,
                    kAmplitude * c.left * 0.05);
        EXPECT_NEAR(ToneAmplitude(heard.data(), frames, 1, kRightHz, kRate), kAmplitude * c.right,
                    kAmplitude * c.right * 0.05);
        // 0.2 s of 1000 Hz: 400 sign changes.
        EXPECT_NEAR(static_cast<double>(ZeroCrossings(heard.data(), frames, 0)), 400, 4);
    }
}

} // namespace

TEST_F(PulseWaveAudioTest, TheServerListsTheStreamsUnderTheProgramsNameAndIcon)
{
    ASSERT_GE(waveInGetNumDevs(), 1u);
    SetWaveClientName("Morvel", "soundlab");
    const WAVEFORMATEX fmt = ToneFormat(kRate);
    HWAVEIN hIn = nullptr;
    ASSERT_EQ(waveInOpen(&hIn, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::string listing;
    if (FILE* p = popen("pactl list source-outputs 2>&1", "r")) {
        char line[512];
        while (fgets(line, sizeof line, p) != nullptr)
            listing += line;
        pclose(p);
    }
    EXPECT_EQ(waveInClose(hIn), MMSYSERR_NOERROR);
    SetWaveClientName(nullptr, nullptr);
    EXPECT_NE(listing.find("application.name = \"Morvel\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("application.icon_name = \"soundlab\""), std::string::npos) << listing;
}
