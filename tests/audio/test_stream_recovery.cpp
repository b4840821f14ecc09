// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement page's playback streams (the test tone, the frequency
// response window's sweep) when their sound server goes away: they stay
// started, say the server is gone, and play again by themselves once the
// server is back, on the loopback card told to lose its server and on a
// private server that is killed and started afresh.
#include "tests/audio/AudioFixture.h"

#include "app/instruments/SweepOutput.h"
#include "audio/TestTone.h"
#include "devices/RecordIn.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

namespace {

constexpr double kToneHz = 1500.0;
// -6 dBFS peaks at half of full scale.
constexpr double kToneAmplitude = 32767.0 / 2.0;

// The loudest 200 ms stretch of the tone in what was captured: a moment of
// underrun on a loaded machine only lowers the level.
double BestLevel(const std::vector<int16_t>& s, unsigned rate)
{
    const size_t window = rate / 5;
    double best = 0.0;
    for (size_t start = 0; start + window <= s.size() / 2; start += rate / 100)
        best = std::max(best, ToneAmplitude(s.data() + 2 * start, window, 0, kToneHz, rate));
    return best;
}

// Captured audio from now on, once `frames` frames have come; empty when
// they do not come within ten seconds.
std::vector<int16_t> CaptureFrom(CTestWindow& w, size_t frames)
{
    size_t start;
    {
        std::lock_guard<std::mutex> lk(w.mu);
        start = w.recorded.size();
    }
    std::vector<int16_t> heard;
    PumpUntil(
        [&] {
            std::lock_guard<std::mutex> lk(w.mu);
            if (w.recorded.size() < start + 2 * frames)
                return false;
            heard.assign(w.recorded.begin() + static_cast<std::ptrdiff_t>(start), w.recorded.end());
            return true;
        },
        std::chrono::seconds(10));
    return heard;
}

void SetServerGone(bool gone)
{
    LoopbackFaults f = LoopbackCard::Faults();
    f.serverGone = gone;
    LoopbackCard::SetFaults(f);
}

} // namespace

class StreamRecoveryTest : public AudioTest {};

// The card loses its server under the playing tone: the tone says so and
// stays started, and once the server is back its stream is open again and
// the tone comes back through the capture.
TEST_F(StreamRecoveryTest, TestToneComesBackWithItsServer)
{
    CAudioManager* m = MakeManager();
    m_window.keepRecorded = true;
    CTestTone tone;
    tone.SetFrequency(kToneHz);
    ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
    EXPECT_FALSE(tone.IsServerGone());
    EXPECT_GT(BestLevel(CaptureFrom(m_window, 24000), 48000), kToneAmplitude * 0.9);

    SetServerGone(true);
    ASSERT_TRUE(PumpUntil([&] { return tone.IsServerGone(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(tone.IsPlaying());
    PumpMessagesFor(std::chrono::milliseconds(1200));
    EXPECT_TRUE(tone.IsServerGone()); // looked for and not found

    SetServerGone(false);
    ASSERT_TRUE(PumpUntil([&] { return !tone.IsServerGone(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(tone.IsPlaying());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m->m_pRecordIn->m_bRecording.load() == 1; }, std::chrono::seconds(5)));
    EXPECT_GT(BestLevel(CaptureFrom(m_window, 24000), 48000), kToneAmplitude * 0.9);

    tone.Stop();
    EXPECT_FALSE(tone.IsPlaying());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// Stopping while the server is gone is quick, leaves nothing open, and the
// server's return does not start the tone again.
TEST_F(StreamRecoveryTest, StoppedWhileTheServerIsGoneStaysStopped)
{
    CTestTone tone;
    ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
    SetServerGone(true);
    ASSERT_TRUE(PumpUntil([&] { return tone.IsServerGone(); }, std::chrono::seconds(5)));
    const auto before = std::chrono::steady_clock::now();
    tone.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(tone.IsServerGone());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    SetServerGone(false);
    PumpMessagesFor(std::chrono::milliseconds(1500));
    EXPECT_FALSE(tone.IsPlaying());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
}

namespace {

class StreamRecoveryOnServerTest : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        PrivatePulseTest::SetUp();
        SetWaveBackend(nullptr);
    }
    void TearDown() override
    {
        if (g_pAudioManager != nullptr) {
            g_pAudioManager->SetState(AUDIO_STOP_ALL);
            delete g_pAudioManager;
            g_pAudioManager = nullptr;
        }
        PumpMessagesFor(std::chrono::milliseconds(5));
        LoopbackCard::Use();
        PrivatePulseTest::TearDown();
    }

    CTestWindow m_window;
};

} // namespace

// The daemon killed under the playing tone and a new one started on the same
// socket: the tone is heard again on the null sink's monitor, which the
// audio manager's capture reads, without anyone starting it again.
TEST_F(StreamRecoveryOnServerTest, TestToneIsHeardAgainAfterARestart)
{
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    m_window.keepRecorded = true;
    CTestTone tone;
    tone.SetFrequency(kToneHz);
    ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
    EXPECT_GT(BestLevel(CaptureFrom(m_window, 48000), 48000), kToneAmplitude * 0.8);

    m_pulse.Kill();
    ASSERT_TRUE(PumpUntil([&] { return tone.IsServerGone(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(tone.IsPlaying());

    ASSERT_EQ(m_pulse.Restart(), "");
    ASSERT_TRUE(PumpUntil([&] { return !tone.IsServerGone(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(
        PumpUntil([&] { return g_pAudioManager->m_pRecordIn->m_bRecording.load() == 1; }, std::chrono::seconds(5)));
    const std::vector<int16_t> heard = CaptureFrom(m_window, 48000);
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(BestLevel(heard, 48000), kToneAmplitude * 0.8);
    tone.Stop();
}

// The frequency response window's stream, open between sweeps, through a
// restart: it plays again by itself, counts as a new stretch (its frames are
// no longer those of the first start), and a sweep armed on it is heard.
TEST_F(StreamRecoveryOnServerTest, SweepStreamPlaysAgainAfterARestart)
{
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    m_window.keepRecorded = true;
    LogSweep::Settings settings;
    settings.sweepSeconds = 0.5;
    settings.leadSeconds = 0.0;
    auto sweep = std::make_shared<const LogSweep>(settings);
    CSweepOutput output;
    ASSERT_EQ(output.Start(48000, nullptr), MMSYSERR_NOERROR);
    EXPECT_TRUE(output.PlaysAt(48000));

    m_pulse.Kill();
    ASSERT_TRUE(PumpUntil([&] { return output.ServerGone(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(output.PlaysAt(48000));
    ASSERT_EQ(m_pulse.Restart(), "");
    ASSERT_TRUE(PumpUntil([&] { return !output.ServerGone(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(output.PlaysAt(48000));
    ASSERT_TRUE(
        PumpUntil([&] { return g_pAudioManager->m_pRecordIn->m_bRecording.load() == 1; }, std::chrono::seconds(5)));

    output.Arm(sweep);
    const std::vector<int16_t> heard = CaptureFrom(m_window, 48000);
    ASSERT_FALSE(heard.empty());
    // -6 dBFS peaks at half of full scale.
    EXPECT_GT(PeakLevel(heard.data(), heard.size() / 2, 0), 32767 / 2 * 8 / 10);
    output.Close();
}
