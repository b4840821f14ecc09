// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server going away under the engine and coming back, on the
// loopback card told to lose its server: the window hears of it once, the
// devices count as stopped without a message box, and capture, the tone and
// the recording to "temp.wav" carry on when the server is back.
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <fstream>
#include <iterator>

namespace {

std::vector<char> ReadAll(const char* name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void SetServerGone(bool gone)
{
    LoopbackFaults f = LoopbackCard::Faults();
    f.serverGone = gone;
    LoopbackCard::SetFaults(f);
}

} // namespace

class ServerLossTest : public AudioTest {
  protected:
    std::vector<int> Notices()
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        return m_window.serverNotices;
    }
};

TEST_F(ServerLossTest, LossIsToldOnceAndCaptureToneAndRecordingComeBack)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size("temp.wav") >= 4 * 8192; }));

    SetServerGone(true);
    ASSERT_TRUE(WaitFor([&] { return !Notices().empty(); }));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    // The word still says what is to run once the server is back.
    EXPECT_EQ(m->m_dwState.load(), 0x110003u);
    const std::vector<char> before = ReadAll("temp.wav");
    EXPECT_EQ(before.size() % 8192, 0u);

    // Looked for in the background and not found: nothing else happens.
    PumpMessagesFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(Notices(), std::vector<int>{0});
    EXPECT_EQ(ReadAll("temp.wav"), before);

    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 1);
    const int played = PlayCount();
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return PlayCount() >= played + 3 && RecordCount() >= recorded + 3; }));

    // The recording goes on after what it held before the loss.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size("temp.wav") >= before.size() + 3 * 8192; }));
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    const std::vector<char> after = ReadAll("temp.wav");
    EXPECT_EQ(after.size() % 8192, 0u);
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServerLossTest, NoServerAtStartSaysSoOnceAndCaptureStartsWhenOneAppears)
{
    SetServerGone(true);
    CAudioManager* m = MakeManager();
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    EXPECT_EQ(m->m_dwState.load(), 0x10000u);
    PumpMessagesFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(Notices(), std::vector<int>{0});

    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= recorded + 3; }));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u); // the capture device's own message, once
    EXPECT_EQ(boxes[0].text, "不能打开录音设备");
}

// Stopping and deleting while the server is gone is quiet and leaves nothing
// open; a capture stop that was asked for stays stopped when it comes back.
TEST_F(ServerLossTest, StoppingWhileTheServerIsGoneIsQuiet)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    SetServerGone(true);
    // Straight away, before the manager has heard of the loss: the devices
    // whose streams were dropped stop without a word.
    EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    EXPECT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    ASSERT_TRUE(WaitFor([&] { return !Notices().empty(); }));
    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// A tone refused while there is no server is not remembered: the word does
// not say it plays, and the server's return brings back capture, which was
// meant to run all along, but not the tone.
TEST_F(ServerLossTest, RefusedStartIsNotBroughtBackWithTheServer)
{
    SetServerGone(true);
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
    EXPECT_FALSE(m->IsState(AUDIO_PLAY_TONE));
    EXPECT_EQ(m->m_dwState.load(), 0x10000u);

    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= recorded + 3; }));
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_EQ(PlayCount(), 0);
    // Asked for again, it starts.
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    EXPECT_TRUE(WaitFor([&] { return PlayCount() >= 3; }));
}

// A server that stays but stops delivering (the card's clock stopped, the
// chunk under way held where it was): after a second without a
// buffer the window hears of a stall, once, and hears that it is over when
// buffers come again. Stopping capture is no stall.
TEST_F(ServerLossTest, StallIsToldOnceAndTakenBackWhenBuffersComeAgain)
{
    CAudioManager* m = MakeManager();
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= 3; }));
    LoopbackCard::SetSpeed(0.0);
    ASSERT_TRUE(WaitFor([&] { return !Notices().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(), std::vector<int>{2});
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    PumpMessagesFor(std::chrono::milliseconds(600));
    EXPECT_EQ(Notices(), std::vector<int>{2});

    LoopbackCard::SetSpeed(4.0);
    ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(Notices(), (std::vector<int>{2, 1}));

    ASSERT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
    PumpMessagesFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(Notices(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(Boxes().empty());
}
