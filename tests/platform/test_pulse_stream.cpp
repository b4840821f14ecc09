// SPDX-License-Identifier: GPL-3.0-or-later
// The PulseAudio back end's streams against a private daemon: a tone played
// comes back on the null sink's monitor, interrupts free blocked calls, start,
// stop and reset act on the right audio, and a server that dies fails them.
#include "platform/waveaudio/pulse/PulseBackend.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Bytes in 10 ms, the size the device workers move.
int ChunkBytes(DWORD rate)
{
    return static_cast<int>(rate / 100 * 4);
}

// Plays a stereo tone on its own thread, 10 ms at a time, until told to stop
// or until a write does not go through.
class TonePlayer {
  public:
    TonePlayer(IWaveStream& out, DWORD rate, double leftHz, double rightHz, double amplitude)
    {
        m_result = std::async(std::launch::async, [this, &out, rate, leftHz, rightHz, amplitude] {
            const size_t frames = rate / 100;
            for (size_t first = 0; !m_stop; first += frames) {
                const std::vector<int16_t> tone = MakeStereoTone(leftHz, rightHz, rate, frames, amplitude, first);
                const int n = out.Write(tone.data(), static_cast<int>(tone.size() * 2));
                if (n <= 0)
                    return n;
            }
            return 1;
        });
    }
    ~TonePlayer() { Finish(); }
    // Whether the player ended by itself within the time.
    bool EndsWithin(std::chrono::milliseconds timeout) const
    {
        return m_result.wait_for(timeout) == std::future_status::ready;
    }
    // 1 when stopped with every write done, else what the failed write gave.
    int Finish()
    {
        m_stop = true;
        if (!m_result.valid())
            return m_last;
        m_last = m_result.get();
        return m_last;
    }

  private:
    std::atomic<bool> m_stop{false};
    std::future<int> m_result;
    int m_last = 0;
};

// Reads `ms` milliseconds of capture in 10 ms pieces.
std::vector<int16_t> Capture(IWaveStream& in, DWORD rate, int ms)
{
    const int chunk = ChunkBytes(rate);
    std::vector<int16_t> all(static_cast<size_t>(chunk / 2) * static_cast<size_t>(ms / 10));
    for (int i = 0; i < ms / 10; ++i) {
        if (in.Read(all.data() + static_cast<size_t>(i) * static_cast<size_t>(chunk / 2), chunk) != chunk)
            return {};
    }
    return all;
}

// True when every 10 ms of the left channel of `samples` is louder than
// `level`: the test's player kept up all along.
bool LoudThroughout(const std::vector<int16_t>& samples, DWORD rate, int level)
{
    const size_t step = rate / 100 * 2;
    for (size_t at = 0; at + step <= samples.size(); at += step)
        if (PeakLevel(samples.data() + at, step / 2, 0) <= level)
            return false;
    return !samples.empty();
}

// Reads until a sound louder than `level` starts (at most `limitMs`), then
// returns the `ms` milliseconds that follow its first 20 ms. A stretch in
// which the sound drops out (the player falling behind on a loaded machine)
// is passed over for the next one, up to five times.
std::vector<int16_t> CaptureOnceLoud(IWaveStream& in, DWORD rate, int level, int ms, int limitMs = 3000)
{
    const int chunk = ChunkBytes(rate);
    std::vector<int16_t> piece(static_cast<size_t>(chunk / 2));
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (in.Read(piece.data(), chunk) != chunk)
            return {};
        if (PeakLevel(piece.data(), piece.size() / 2, 0) > level) {
            Capture(in, rate, 20);
            std::vector<int16_t> heard;
            for (int tries = 0; tries < 5; ++tries) {
                heard = Capture(in, rate, ms);
                if (LoudThroughout(heard, rate, level))
                    break;
            }
            return heard;
        }
    }
    return {};
}

class PulseStreamTest : public PrivatePulseTest {
  protected:
    // Playback and capture at `rate`, capture started and its first chunk
    // read, so that audio is known to flow.
    void OpenRunning(DWORD rate)
    {
        m_out = OpenOut(rate);
        m_in = OpenIn(rate);
        ASSERT_TRUE(m_out && m_in);
        ASSERT_TRUE(m_in->Start());
        std::vector<char> buf(static_cast<size_t>(ChunkBytes(rate)));
        ASSERT_EQ(m_in->Read(buf.data(), ChunkBytes(rate)), ChunkBytes(rate));
    }

    std::unique_ptr<IWaveStream> OpenIn(DWORD rate)
    {
        MMRESULT err = MMSYSERR_ERROR;
        auto s = PulseBackend().OpenInput(WAVE_MAPPER, ToneFormat(rate), &err);
        EXPECT_EQ(err, MMSYSERR_NOERROR);
        return s;
    }
    std::unique_ptr<IWaveStream> OpenOut(DWORD rate)
    {
        MMRESULT err = MMSYSERR_ERROR;
        auto s = PulseBackend().OpenOutput(0, ToneFormat(rate), &err);
        EXPECT_EQ(err, MMSYSERR_NOERROR);
        return s;
    }

    std::unique_ptr<IWaveStream> m_out;
    std::unique_ptr<IWaveStream> m_in;
};

TEST_F(PulseStreamTest, ToneComesBackOnTheMonitorAtItsFrequencyAndLevel)
{
    struct Case {
        DWORD playRate;
        DWORD captureRate;
    };
    // The null sink runs at 48000 Hz; the other rates go through the
    // server's converters and must still come back at the same pitch.
    for (const Case c : {Case{48000, 48000}, Case{44100, 48000}, Case{8000, 16000}}) {
        SCOPED_TRACE(testing::Message() << "play " << c.playRate << " Hz, capture " << c.captureRate << " Hz");
        auto out = OpenOut(c.playRate);
        auto in = OpenIn(c.captureRate);
        ASSERT_TRUE(out && in);
        ASSERT_TRUE(in->Start());

        constexpr double kAmplitude = 8000;
        std::vector<int16_t> heard;
        {
            // Left and right differ so that a swap would show.
            TonePlayer player(*out, c.playRate, 1000, 1500, kAmplitude);
            heard = CaptureOnceLoud(*in, c.captureRate, 2000, 200);
            EXPECT_GT(player.Finish(), 0);
        }
        ASSERT_FALSE(heard.empty()) << "the tone never reached the monitor";
        const size_t frames = heard.size() / 2;
        EXPECT_NEAR(ToneAmplitude(heard.data(), frames, 0, 1000, c.captureRate), kAmplitude, kAmplitude * 0.05);
        EXPECT_LT(ToneAmplitude(heard.data(), frames, 0, 1500, c.captureRate), kAmplitude * 0.02);
        EXPECT_NEAR(ToneAmplitude(heard.data(), frames, 1, 1500, c.captureRate), kAmplitude, kAmplitude * 0.05);
        EXPECT_LT(ToneAmplitude(heard.data(), frames, 1, 1000, c.captureRate), kAmplitude * 0.02);
        // 0.2 s of 1000 Hz: 400 sign changes.
        EXPECT_NEAR(static_cast<double>(ZeroCrossings(heard.data(), frames, 0)), 400, 4);
    }
}

// A call running on another thread, expected to block until interrupted.
class BlockedCall {
  public:
    BlockedCall(IWaveStream& stream, std::function<int()> call)
        : m_stream(stream), m_result(std::async(std::launch::async, std::move(call)))
    {
    }
    // Should the call not end as expected, keep interrupting so that the
    // test fails instead of hanging.
    ~BlockedCall()
    {
        while (m_result.valid() && m_result.wait_for(50ms) != std::future_status::ready)
            m_stream.Interrupt();
    }
    bool StillBlockedAfter(std::chrono::milliseconds wait) const
    {
        return m_result.wait_for(wait) == std::future_status::timeout;
    }
    // What the call returned, or -2 when it did not end within the time.
    int ResultWithin(std::chrono::milliseconds wait)
    {
        if (m_result.wait_for(wait) != std::future_status::ready)
            return -2;
        return m_result.get();
    }

  private:
    IWaveStream& m_stream;
    std::future<int> m_result;
};

TEST_F(PulseStreamTest, InterruptFreesABlockedCallAndIsNotLostWhenEarly)
{
    const DWORD rate = 48000;
    const int chunk = ChunkBytes(rate);
    std::vector<char> buf(static_cast<size_t>(chunk));

    // Capture that was never started has nothing to give: Read blocks.
    auto in = OpenIn(rate);
    // Playback held by Stop fills its queue, and then Write blocks.
    auto out = OpenOut(rate);
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(out->Stop());

    struct Case {
        const char* what;
        IWaveStream* stream;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"read", in.get(), [&] { return in->Read(buf.data(), chunk); }},
        {"write", out.get(),
         [&] {
             int n;
             while ((n = out->Write(buf.data(), chunk)) == chunk) {
             }
             return n;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            BlockedCall blocked(*c.stream, c.call);
            EXPECT_TRUE(blocked.StillBlockedAfter(300ms));
            c.stream->Interrupt();
            EXPECT_EQ(blocked.ResultWithin(2s), 0);
        }
        {
            // The interrupt is used up: the next call blocks again...
            BlockedCall again(*c.stream, c.call);
            EXPECT_TRUE(again.StillBlockedAfter(200ms));
            c.stream->Interrupt();
            EXPECT_EQ(again.ResultWithin(2s), 0);
        }
        {
            // ...and one that comes before the call is kept for it.
            c.stream->Interrupt();
            BlockedCall early(*c.stream, c.call);
            EXPECT_EQ(early.ResultWithin(2s), 0);
        }
    }
}

TEST_F(PulseStreamTest, CaptureGivesAudioOnlyWhileStartedAndResetDropsTheBacklog)
{
    const DWORD rate = 48000;
    const int chunk = ChunkBytes(rate);
    ASSERT_NO_FATAL_FAILURE(OpenRunning(rate));
    IWaveStream& out = *m_out;
    IWaveStream& in = *m_in;
    std::vector<char> buf(static_cast<size_t>(chunk));

    // Stopped: no audio, not even what was recorded but not yet read.
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(in.Stop());
    {
        BlockedCall stopped(in, [&] { return in.Read(buf.data(), chunk); });
        EXPECT_TRUE(stopped.StillBlockedAfter(300ms));
        in.Interrupt();
        EXPECT_EQ(stopped.ResultWithin(2s), 0);
    }

    // Started again, with a tone recorded but not read: a reset drops it, so
    // what comes next is the silence after the tone.
    ASSERT_TRUE(in.Start());
    {
        TonePlayer player(out, rate, 1000, 1000, 8000);
        std::this_thread::sleep_for(300ms);
        EXPECT_GT(player.Finish(), 0);
    }
    std::this_thread::sleep_for(300ms); // the tone has played out
    ASSERT_TRUE(in.Reset());
    const std::vector<int16_t> after = Capture(in, rate, 300);
    ASSERT_FALSE(after.empty());
    EXPECT_LT(PeakLevel(after.data(), after.size() / 2, 0), 100);
}

TEST_F(PulseStreamTest, PlaybackResetDropsWhatWasQueuedButNotPlayed)
{
    const DWORD rate = 48000;
    auto out = OpenOut(rate);
    auto in = OpenIn(rate);
    ASSERT_TRUE(out && in);
    ASSERT_TRUE(in->Start());

    // Queue 40 ms of tone while playback is held, then reset and let it go.
    ASSERT_TRUE(out->Stop());
    const std::vector<int16_t> tone = MakeStereoTone(1000, 1000, rate, rate / 25, 8000);
    ASSERT_EQ(out->Write(tone.data(), static_cast<int>(tone.size() * 2)), static_cast<int>(tone.size() * 2));
    ASSERT_TRUE(out->Reset());
    ASSERT_TRUE(out->Start());
    std::vector<int16_t> heard;
    {
        TonePlayer silence(*out, rate, 0, 0, 0);
        heard = Capture(*in, rate, 400);
        EXPECT_GT(silence.Finish(), 0);
    }
    ASSERT_FALSE(heard.empty());
    EXPECT_LT(PeakLevel(heard.data(), heard.size() / 2, 0), 100);
}

TEST_F(PulseStreamTest, StreamsFailForGoodWhenTheServerDies)
{
    const DWORD rate = 48000;
    const int chunk = ChunkBytes(rate);
    ASSERT_NO_FATAL_FAILURE(OpenRunning(rate));
    IWaveStream& out = *m_out;
    IWaveStream& in = *m_in;
    std::vector<char> buf(static_cast<size_t>(chunk));

    auto reader = std::async(std::launch::async, [&] {
        int n;
        while ((n = in.Read(buf.data(), chunk)) == chunk) {
        }
        return n;
    });
    TonePlayer player(out, rate, 1000, 1000, 8000);
    std::this_thread::sleep_for(100ms);
    m_pulse.Kill();

    ASSERT_EQ(reader.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(reader.get(), -1);
    ASSERT_TRUE(player.EndsWithin(3000ms));
    EXPECT_EQ(player.Finish(), -1);
    // Failed for good: later calls fail at once too.
    EXPECT_EQ(in.Read(buf.data(), chunk), -1);
    EXPECT_EQ(out.Write(buf.data(), chunk), -1);
    EXPECT_FALSE(in.Start());
    EXPECT_FALSE(out.Reset());
}

} // namespace
