// SPDX-License-Identifier: GPL-3.0-or-later
// The audio engine on a real sound server: a private PulseAudio daemon whose
// null sink's monitor is the capture side, so what the manager plays comes
// back through its own capture.
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

class EngineOnServerTest : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        PrivatePulseTest::SetUp();
        SetWaveBackend(nullptr);
        m_oldDir = std::filesystem::current_path();
        char tmpl[] = "/tmp/soundlab-engine-XXXXXX";
        m_dir = mkdtemp(tmpl);
        std::filesystem::current_path(m_dir);
        SetNoticeFunction([this](const std::string& text, const std::string& caption, NoticeKind) {
            std::lock_guard<std::mutex> lk(m_boxMutex);
            m_boxes.push_back(caption + "|" + text);
        });
    }
    void TearDown() override
    {
        if (g_pAudioManager != nullptr) {
            g_pAudioManager->SetState(AUDIO_STOP_ALL);
            delete g_pAudioManager;
            g_pAudioManager = nullptr;
        }
        PumpMessagesFor(std::chrono::milliseconds(5));
        SetNoticeFunction(nullptr);
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Use();
        PrivatePulseTest::TearDown();
    }

    // A new audio manager (capturing, as it starts) playing a 1000 Hz tone,
    // with what it captures kept.
    void StartToneAndCapture()
    {
        g_pAudioManager = new CAudioManager(m_window.m_hWnd);
        ASSERT_EQ(g_pAudioManager->m_pRecordIn->m_bRecording.load(), 1);
        m_window.keepRecorded = true;
        g_pAudioManager->m_nToneFreq = 1000;
        ASSERT_EQ(g_pAudioManager->SetState(AUDIO_PLAY_TONE), 1);
    }

    // Captured audio from now on, once `frames` frames have come.
    std::vector<int16_t> Capture(size_t frames)
    {
        size_t start;
        {
            std::lock_guard<std::mutex> lk(m_window.mu);
            start = m_window.recorded.size();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard<std::mutex> lk(m_window.mu);
                if (m_window.recorded.size() >= start + 2 * frames)
                    return std::vector<int16_t>(m_window.recorded.begin() + static_cast<std::ptrdiff_t>(start),
                                                m_window.recorded.end());
            }
            if (std::chrono::steady_clock::now() > deadline)
                return {};
            PumpMessagesFor(std::chrono::milliseconds(5));
        }
    }

    // The level at hz of the loudest 200 ms stretch (a moment of underrun on
    // a loaded machine only lowers the level), and its sign changes.
    static std::pair<double, size_t> BestStretch(const std::vector<int16_t>& s, double hz)
    {
        const size_t window = 48000 / 5;
        double best = -1;
        size_t crossings = 0;
        for (size_t start = 0; start + window <= s.size() / 2; start += 480) {
            const double level = ToneAmplitude(s.data() + 2 * start, window, 0, hz, 48000);
            if (level > best) {
                best = level;
                crossings = ZeroCrossings(s.data() + 2 * start, window, 0);
            }
        }
        return {best, crossings};
    }

    CTestWindow m_window;
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
    std::mutex m_boxMutex;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(EngineOnServerTest, ToneStartedThroughTheStateMachineIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(StartToneAndCapture());
    CAudioManager* m = g_pAudioManager;

    // The buffers leave in a row and the capture hears them at 1000 Hz, at
    // the generator's full amplitude.
    std::vector<int16_t> heard = Capture(48000);
    ASSERT_FALSE(heard.empty());
    auto [level, crossings] = BestStretch(heard, 1000);
    EXPECT_NEAR(level, 32766, 32766 * 0.05);
    EXPECT_NEAR(static_cast<double>(crossings), 400, 6);
    EXPECT_LT(BestStretch(heard, 1500).first, 32766 * 0.05);

    // Playback restarted at 8000 Hz: the server converts, the tone stays at
    // 1000 Hz.
    m->SetFormat(AUDIO_DIR_PLAY, 5);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 1);
    EXPECT_EQ(m->m_pSoundOut->m_wfx.nSamplesPerSec, 8000u);
    heard = Capture(48000);
    ASSERT_FALSE(heard.empty());
    std::tie(level, crossings) = BestStretch(heard, 1000);
    EXPECT_NEAR(level, 32766, 32766 * 0.1);
    EXPECT_NEAR(static_cast<double>(crossings), 400, 6);

    EXPECT_EQ(m->SetState(AUDIO_STOP_ALL), 1);
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_TRUE(m_boxes.empty());
}

// No sound server: the devices' own messages say so, and nothing hangs.
TEST_F(EngineOnServerTest, NoServerMeansNoDevice)
{
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old != nullptr ? old : "";
    setenv("PULSE_SERVER", ("unix:" + (m_dir / "no-such-socket").string()).c_str(), 1);
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    CAudioManager* m = g_pAudioManager;
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    m->m_nToneFreq = 1000;
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    m->SetState(AUDIO_STOP_ALL);
    delete g_pAudioManager;
    g_pAudioManager = nullptr;
    if (old != nullptr)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    std::lock_guard<std::mutex> lk(m_boxMutex);
    const std::vector<std::string> expected = {"|不能打开录音设备", "NumDevs|没找到声卡"};
    EXPECT_EQ(m_boxes, expected);
}

namespace {

std::vector<char> ReadScratch()
{
    std::ifstream f("temp.wav", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

int RecordCountOf(CTestWindow& w)
{
    std::lock_guard<std::mutex> lk(w.mu);
    return w.recordData;
}

std::vector<int> Notices(CTestWindow& w)
{
    std::lock_guard<std::mutex> lk(w.mu);
    return w.serverNotices;
}

} // namespace

// The daemon killed while the engine captures, records and plays the tone; a
// new one started on the same socket: the window hears of both, the tone is
// heard again and "temp.wav" keeps what it held and goes on growing.
TEST_F(EngineOnServerTest, KilledServerIsNoticedAndCaptureAndToneComeBack)
{
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    CAudioManager* m = g_pAudioManager;
    m_window.keepRecorded = true;
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(PumpUntil([] { return std::filesystem::file_size("temp.wav") >= 6 * 8192; }, std::chrono::seconds(10)));

    m_pulse.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !Notices(m_window).empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    const std::vector<char> before = ReadScratch();
    EXPECT_EQ(before.size() % 8192, 0u);

    ASSERT_EQ(m_pulse.Restart(), "");
    ASSERT_TRUE(PumpUntil([&] { return Notices(m_window).size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(m_window), (std::vector<int>{0, 1}));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 1);
    const std::vector<int16_t> heard = Capture(48000);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(BestStretch(heard, 1000).first, 32766, 32766 * 0.1);

    m->SetState(AUDIO_STOP_RECORD_TEMP);
    const std::vector<char> after = ReadScratch();
    EXPECT_EQ(after.size() % 8192, 0u);
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(m->SetState(AUDIO_STOP_ALL), 1);
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_TRUE(m_boxes.empty());
}

// A daemon that stops answering (SIGSTOP) while the engine captures and plays:
// stopping everything and deleting the manager come back within a bounded
// time instead of waiting on the server.
TEST_F(EngineOnServerTest, StalledServerDoesNotHoldUpStopAndDelete)
{
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    CAudioManager* m = g_pAudioManager;
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    const int base = RecordCountOf(m_window);
    ASSERT_TRUE(PumpUntil([&] { return RecordCountOf(m_window) >= base + 3; }, std::chrono::seconds(5)));

    m_pulse.Pause();
    PumpMessagesFor(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    m->SetState(AUDIO_STOP_ALL);
    const auto t1 = std::chrono::steady_clock::now();
    delete g_pAudioManager;
    g_pAudioManager = nullptr;
    const auto t2 = std::chrono::steady_clock::now();
    m_pulse.Resume();
    // Playback and capture stop give up on the server after a fraction of a
    // second each (their fixed waits included); the delete waits for nothing.
    EXPECT_LT(t1 - t0, std::chrono::milliseconds(1500));
    EXPECT_LT(t2 - t1, std::chrono::milliseconds(600));
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_TRUE(m_boxes.empty());
}

// A daemon that stops answering for a few seconds and then goes on: the
// window hears of the stall once and that it is over once buffers come again.
TEST_F(EngineOnServerTest, StalledServerIsToldAndTakenBackWhenItGoesOn)
{
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    const int base = RecordCountOf(m_window);
    ASSERT_TRUE(PumpUntil([&] { return RecordCountOf(m_window) >= base + 3; }, std::chrono::seconds(5)));

    m_pulse.Pause();
    const bool told = PumpUntil([&] { return !Notices(m_window).empty(); }, std::chrono::seconds(5));
    m_pulse.Resume();
    ASSERT_TRUE(told);
    EXPECT_EQ(Notices(m_window), std::vector<int>{2});
    ASSERT_TRUE(PumpUntil([&] { return Notices(m_window).size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(m_window), (std::vector<int>{2, 1}));
    const int after = RecordCountOf(m_window);
    EXPECT_TRUE(PumpUntil([&] { return RecordCountOf(m_window) >= after + 3; }, std::chrono::seconds(5)));
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_TRUE(m_boxes.empty());
}

// No server at start: the capture device says so once; once a server is
// there, capture starts by itself.
TEST_F(EngineOnServerTest, CaptureStartsByItselfWhenTheServerAppears)
{
    m_pulse.Kill();
    g_pAudioManager = new CAudioManager(m_window.m_hWnd);
    CAudioManager* m = g_pAudioManager;
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    ASSERT_EQ(m_pulse.Restart(), "");
    ASSERT_TRUE(PumpUntil([&] { return Notices(m_window).size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(m_window), (std::vector<int>{0, 1}));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    const int base = RecordCountOf(m_window);
    EXPECT_TRUE(PumpUntil([&] { return RecordCountOf(m_window) >= base + 3; }, std::chrono::seconds(5)));
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"|不能打开录音设备"});
}

// The server's default source has one channel: capture opens in stereo and
// hears what is played into it.
TEST_F(EngineOnServerTest, MonoSourceIsCapturedAsStereo)
{
    ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=soundlab_mono channels=1 rate=48000 "
                          ">/dev/null && pactl set-default-source soundlab_mono.monitor && "
                          "pactl set-default-sink soundlab_mono"),
              0);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wChannels, 1);
    ASSERT_NO_FATAL_FAILURE(StartToneAndCapture());
    const std::vector<int16_t> heard = Capture(48000);
    ASSERT_FALSE(heard.empty());
    // Left and right carry the same (mono) signal.
    EXPECT_GT(BestStretch(heard, 1000).first, 32766 * 0.3);
    size_t differ = 0;
    for (size_t i = 0; i + 1 < heard.size(); i += 2)
        differ += heard[i] != heard[i + 1] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    std::lock_guard<std::mutex> lk(m_boxMutex);
    EXPECT_TRUE(m_boxes.empty());
}
