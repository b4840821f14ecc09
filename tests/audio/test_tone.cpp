// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "audio/TestTone.h"
#include "audio/ToneGenerator.h"
#include "devices/SoundOut.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The tone written out sample by sample, as the generator is meant to work.
std::vector<int16_t> ReferenceTone(double& phase, int frames, int freq, int rate)
{
    std::vector<int16_t> out;
    const double inc = freq * kTwoPi / rate;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::trunc(std::sin(phase) * 32766.0));
        out.push_back(v);
        out.push_back(v);
        phase += inc;
        if (phase > kTwoPi)
            phase -= kTwoPi;
    }
    return out;
}

} // namespace

TEST(ToneGenerator, FollowsTheFormulaAndCarriesThePhase)
{
    struct Case {
        int freq;
        int rate;
    };
    for (const Case c : {Case{1000, 48000}, Case{2300, 44100}, Case{23999, 48000}, Case{48000, 48000},
                         Case{24000, 8000}, Case{17000, 16000}}) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz at " << c.rate);
        g_dSinePhase = 0.0;
        double phase = 0.0;
        std::vector<int16_t> expected = ReferenceTone(phase, 3 * 2048, c.freq, c.rate);
        std::vector<int16_t> got(3 * 4096, 0x5555);
        for (int b = 0; b < 3; ++b)
            GenerateSine(got.data() + b * 4096, 4096, c.freq, c.rate);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got, expected);
        EXPECT_DOUBLE_EQ(g_dSinePhase, phase);
        if (c.freq <= c.rate) {
            EXPECT_GE(g_dSinePhase, 0.0);
            EXPECT_LE(g_dSinePhase, kTwoPi);
        }
    }
    // Above the rate, one subtraction a sample lets the phase grow without
    // bound: 24000 Hz at 8000 Hz adds 6 pi and takes back 2 pi each sample.
    g_dSinePhase = 0.0;
    std::vector<int16_t> buf(8);
    GenerateSine(buf.data(), 8, 24000, 8000);
    EXPECT_NEAR(g_dSinePhase, 4 * 2 * kTwoPi, 1e-9);
}

TEST(ToneGenerator, NothingToWriteLeavesEverythingAlone)
{
    g_dSinePhase = 1.25;
    int16_t buf[4] = {11, 12, 13, 14};
    GenerateSine(buf, 0, 1000, 48000);
    GenerateSine(buf, -4, 1000, 48000);
    EXPECT_EQ(g_dSinePhase, 1.25);
    EXPECT_EQ(buf[0], 11);
    EXPECT_EQ(buf[3], 14);
}

// The tone heard through the devices continues across a stop and a start:
// every announced buffer is the next piece of one unbroken sine.
TEST_F(AudioTest, PlayedToneIsContinuousAcrossStopAndStart)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    m_window.keepPlayed = true;
    g_dSinePhase = 0.0;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= 8; }));
    // At this speed a buffer plays in about 5 ms, so during the stop's 40 ms
    // wait all three queued buffers come back (and the reset hands back any
    // left): none of them is refilled. One refill already under way when the
    // stop began may finish.
    LoopbackCard::SetSpeed(8.0);
    PumpMessagesFor(std::chrono::milliseconds(20));
    const int beforeStop = PlayCount();
    ASSERT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    const int afterStop = PlayCount();
    EXPECT_LE(afterStop - beforeStop, 1);
    for (const WAVEHDR& h : m->m_pSoundOut->m_waveHdr)
        EXPECT_NE(h.dwFlags & WHDR_DONE, 0u); // every buffer came back
    PumpMessagesFor(std::chrono::milliseconds(30));
    EXPECT_EQ(PlayCount(), afterStop);
    LoopbackCard::SetSpeed(4.0);
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= afterStop + 6; }));
    ASSERT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);

    std::lock_guard<std::mutex> lk(m_window.mu);
    const int frames = static_cast<int>(m_window.played.size() / 2);
    double phase = 0.0;
    std::vector<int16_t> expected = ReferenceTone(phase, frames, 1000, 48000);
    EXPECT_EQ(m_window.played, expected);
    EXPECT_EQ(m_window.played[0], 0);
}

// The measurement tone comes back through a running capture as one sine,
// sample for sample, from its first buffer on. While capture runs, the card
// takes each written buffer at once, so the first buffer is handed back (and
// refilled on the device's thread) while the later ones are still being queued.
TEST_F(AudioTest, TestToneComesBackAsOneUnbrokenSine)
{
    CTestTone tone;
    tone.SetFrequency(997.0);
    tone.SetLevel(-6.0);
    // With nobody listening, a card this fast plays each buffer at once, so
    // the first buffer comes back (and is refilled on the device's thread)
    // while the later ones are still being queued.
    LoopbackCard::SetSpeed(1000.0);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
        PumpMessagesFor(std::chrono::milliseconds(2));
        tone.Stop();
    }
    LoopbackCard::SetSpeed(1.0);

    // Through a running capture the card passes what is played unchanged.
    MakeManager();
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        m_window.keepRecorded = true;
    }
    const size_t frames = 6 * CTestTone::kBufferFrames;
    ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
    auto first = [&] {
        return std::find_if(m_window.recorded.begin(), m_window.recorded.end(), [](int16_t s) { return s != 0; });
    };
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(m_window.mu);
        return m_window.recorded.end() - first() > static_cast<std::ptrdiff_t>(2 * frames);
    }));
    tone.Stop();

    CTestTone reference; // the same tone, filled buffer after buffer on this thread
    reference.SetFrequency(997.0);
    reference.SetLevel(-6.0);
    std::vector<int16_t> expected(2 * frames);
    for (size_t at = 0; at < frames; at += CTestTone::kBufferFrames)
        reference.Fill(expected.data() + 2 * at, CTestTone::kBufferFrames);
    std::lock_guard<std::mutex> lk(m_window.mu);
    auto it = first();
    ASSERT_GE(it - m_window.recorded.begin(), 2);
    ASSERT_GE(m_window.recorded.end() - it, static_cast<std::ptrdiff_t>(2 * frames));
    ASSERT_EQ(expected[0], 0); // the tone starts at phase 0 ...
    ASSERT_NE(expected[2], 0); // ... and its second frame is the first that is not silent
    it -= 2;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), it));
}
