// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "audio/ToneGenerator.h"
#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::vector<char> ReadAll(const char* name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WritePattern(const char* name, size_t bytes)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < bytes; ++i)
        f.put(static_cast<char>((i * 7 + i / 8192) & 0xFF));
}

} // namespace

TEST_F(AudioTest, RecordingWritesWholeCapturedBuffersAndRestartEmptiesTheFile)
{
    CAudioManager* m = MakeManager();
    m_window.keepRecorded = true;
    m->m_nToneFreq = 440; // something other than silence comes back through the cable
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= 3; }));

    EXPECT_EQ(m->SetState(AUDIO_RECORD_TEMP), 0);
    EXPECT_TRUE(m->IsState(AUDIO_RECORD_TEMP));
    const int before = RecordCount();
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= before + 6; }));
    EXPECT_EQ(m->SetState(AUDIO_STOP_RECORD_TEMP), 0);
    EXPECT_FALSE(m->IsState(AUDIO_RECORD_TEMP));
    m->SetState(AUDIO_STOP_ALL);
    PumpMessagesFor(std::chrono::milliseconds(20));

    const std::vector<char> file = ReadAll("temp.wav");
    ASSERT_GT(file.size(), 0u);
    EXPECT_EQ(file.size() % 8192, 0u);
    // The file is a run of whole buffers exactly as they were captured.
    std::lock_guard<std::mutex> lk(m_window.mu);
    const auto* rec = reinterpret_cast<const char*>(m_window.recorded.data());
    const size_t recBytes = m_window.recorded.size() * 2;
    bool found = false;
    for (size_t off = 0; off + file.size() <= recBytes && !found; off += 8192)
        found = std::equal(file.begin(), file.end(), rec + off);
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::any_of(file.begin(), file.end(), [](char c) { return c != 0; }));
}

// What the last run recorded is there and plays back, while capture runs
// with recording off; recording again empties the file and starts at 0.
TEST_F(AudioTest, KeptFromTheLastRunThenRecordingAgainStartsOverAtOffsetZero)
{
    WritePattern("temp.wav", 5 * 8192);
    const std::vector<char> old = ReadAll("temp.wav");
    LoopbackCard::SetSpeed(8.0);
    CAudioManager* m = MakeManager();
    m_window.keepPlayed = true;
    const int base = RecordCount();
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= base + 5; }));
    EXPECT_EQ(ReadAll("temp.wav"), old); // recording off writes nothing
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TEMP), 1);
    ASSERT_TRUE(WaitFor([&] { return m->IsState(AUDIO_STOP_PLAY) && m->m_pSoundOut->m_bPlaying.load() == 0; }));
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        ASSERT_EQ(m_window.played.size() * 2, old.size());
        EXPECT_TRUE(std::equal(old.begin(), old.end(), reinterpret_cast<const char*>(m_window.played.data())));
    }

    // With capture stopped nothing can write in between: exactly empty.
    ASSERT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
    m->SetState(AUDIO_RECORD_TEMP);
    EXPECT_EQ(m->m_fileTemp.GetLength(), 0);
    EXPECT_EQ(m->m_fileTemp.GetPosition(), 0);
    // Capture started again: the file fills from offset 0 with new blocks.
    ASSERT_EQ(m->SetState(AUDIO_RECORD), 1);
    ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= 2 * 8192; }));
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    const std::vector<char> now = ReadAll("temp.wav");
    EXPECT_EQ(now.size() % 8192, 0u);
    EXPECT_FALSE(std::equal(old.begin(), old.begin() + 8192, now.begin()));
}

// Recording switched on while capture is stopped and capture then started:
// the file begins with the first buffer completed after the switch, and goes
// on with the following ones in order.
TEST_F(AudioTest, ScratchFileStartsWithTheFirstBufferAfterRecordingWasSwitchedOn)
{
    CAudioManager* m = MakeManager();
    m_window.keepRecorded = true;
    m->m_nToneFreq = 700; // the cable carries a tone: buffers differ
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= 4; }));
    ASSERT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
    PumpMessagesFor(std::chrono::milliseconds(20));
    size_t first;
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        first = m_window.recorded.size() * 2; // bytes shown before the switch
    }
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_EQ(m->SetState(AUDIO_RECORD), 1);
    // The window falls behind by a few buffers: what it is shown must still
    // be what was captured (and written), not a buffer refilled since.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= 4 * 8192; }));
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return static_cast<size_t>(RecordCount()) * 8192 >= first + 4 * 8192; }));
    const std::vector<char> file = ReadAll("temp.wav");
    std::lock_guard<std::mutex> lk(m_window.mu);
    const auto* rec = reinterpret_cast<const char*>(m_window.recorded.data());
    ASSERT_GE(m_window.recorded.size() * 2, first + 4 * 8192);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 4 * 8192, rec + first));
}

// A capture mode change while recording restarts capture; the file keeps what
// it held and goes on with buffers at the new rate.
TEST_F(AudioTest, CaptureModeChangeDuringRecordingContinuesTheFile)
{
    CAudioManager* m = MakeManager();
    // The loopback card captures the tone, so each block differs from the
    // others: a file started over would not begin with what came before.
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= 3 * 8192; }));
    // What was recorded before the change (capture goes on appending meanwhile).
    const std::vector<char> before = ReadAll("temp.wav");
    ASSERT_GE(before.size(), 3u * 8192u);
    ASSERT_FALSE(std::all_of(before.begin(), before.end(), [](char c) { return c == 0; }));
    m->SetFormat(AUDIO_DIR_RECORD, 4);
    EXPECT_EQ(m->m_pRecordIn->m_wfx.nSamplesPerSec, 16000u);
    ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= static_cast<int64_t>(before.size()) + 2 * 8192; }));
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    const std::vector<char> after = ReadAll("temp.wav");
    EXPECT_EQ(after.size() % 8192, 0u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

// Playing the scratch file while the tone plays switches the source at the
// next buffer and plays the file from its beginning.
TEST_F(AudioTest, PlayTempWhileTheToneRewindsAndPlaysTheScratchFile)
{
    WritePattern("temp.wav", 30 * 8192);
    const std::vector<char> file = ReadAll("temp.wav");
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    m_window.keepPlayed = true;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= 4; }));
    m->m_fileTemp.Seek(7 * 8192, CFile::begin); // left somewhere by an earlier use
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TEMP), 0);
    EXPECT_EQ(m->m_dwState.load(), 0x10001u);
    const int base = PlayCount();
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= base + 4; }));
    m->SetState(AUDIO_STOP_PLAY);
    std::lock_guard<std::mutex> lk(m_window.mu);
    const auto* played = reinterpret_cast<const char*>(m_window.played.data());
    const size_t bytes = m_window.played.size() * 2;
    // The first buffer from the file is its first block, the next ones follow.
    size_t at = bytes;
    for (size_t off = 0; off + 8192 <= bytes; off += 8192)
        if (std::equal(file.begin(), file.begin() + 8192, played + off)) {
            at = off;
            break;
        }
    ASSERT_LT(at, bytes);
    ASSERT_GE(bytes - at, 3u * 8192u);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 3 * 8192, played + at));
}

// A chosen file is raw samples: a WAV file is played header and all, exactly
// its bytes, until less than a buffer is left.
TEST_F(AudioTest, ChosenWaveFileIsPlayedAsExactlyItsBytes)
{
    {
        std::ofstream f("chosen.wav", std::ios::binary);
        const char header[44] = {'R', 'I', 'F', 'F', 0x24, 0x60, 0,   0,   'W', 'A',  'V', 'E',  'f', 'm', 't',
                                 ' ', 16,  0,   0,   0,    1,    0,   2,   0,   -128, -69, 0,    0,   0,   -18,
                                 2,   0,   4,   0,   16,   0,    'd', 'a', 't', 'a',  0,   0x60, 0,   0};
        f.write(header, sizeof(header));
        for (int i = 0; i < 3 * 8192; ++i)
            f.put(static_cast<char>((i * 13) & 0xFF));
    }
    const std::vector<char> file = ReadAll("chosen.wav");
    CAudioManager* m = MakeManager();
    m_window.keepPlayed = true;
    ASSERT_TRUE(m->m_filePlay.Open("chosen.wav", CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(m->SetState(AUDIO_PLAY_FILE), 1);
    ASSERT_TRUE(WaitFor([&] { return m->IsState(AUDIO_STOP_PLAY) && m->m_pSoundOut->m_bPlaying.load() == 0; }));
    std::lock_guard<std::mutex> lk(m_window.mu);
    ASSERT_EQ(m_window.played.size() * 2, 3u * 8192u); // the last 44 bytes are less than a buffer
    EXPECT_TRUE(
        std::equal(file.begin(), file.begin() + 3 * 8192, reinterpret_cast<const char*>(m_window.played.data())));
}

TEST_F(AudioTest, PlayingAFileOf45000BytesPlaysFiveBuffersAndStops)
{
    WritePattern("temp.wav", 45000);
    const std::vector<char> file = ReadAll("temp.wav");
    CAudioManager* m = MakeManager();
    m_window.keepPlayed = true;
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TEMP), 1);
    ASSERT_TRUE(WaitFor([&] { return m->IsState(AUDIO_STOP_PLAY) && m->m_pSoundOut->m_bPlaying.load() == 0; }));
    PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m->m_dwState.load(), 0x10000u);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    std::lock_guard<std::mutex> lk(m_window.mu);
    EXPECT_EQ(m_window.playData, 5);
    ASSERT_EQ(m_window.played.size() * 2, 5u * 8192u);
    EXPECT_TRUE(
        std::equal(file.begin(), file.begin() + 5 * 8192, reinterpret_cast<const char*>(m_window.played.data())));
}

TEST_F(AudioTest, ShortSourcesStopAtTheStart)
{
    struct Case {
        const char* name;
        size_t bytes;
        bool chosenFile;
        int announced;
    };
    for (const Case c : {Case{"empty scratch file", 0, false, 0}, Case{"two blocks", 2 * 8192 + 100, false, 2},
                         Case{"empty chosen file", 0, true, 0}}) {
        SCOPED_TRACE(c.name);
        WritePattern(c.chosenFile ? "chosen.raw" : "temp.wav", c.bytes);
        CAudioManager* m = MakeManager();
        if (c.chosenFile) {
            ASSERT_TRUE(m->m_filePlay.Open("chosen.raw", CFile::modeRead | CFile::typeBinary));
        }
        const int state = c.chosenFile ? AUDIO_PLAY_FILE : AUDIO_PLAY_TEMP;
        EXPECT_EQ(m->SetState(state), 0);
        EXPECT_EQ(m->m_dwState.load() & 0xF, 0u);
        EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
        EXPECT_EQ(PlayCount(), c.announced);
        m->SetState(AUDIO_STOP_ALL);
        DeleteManager();
        std::lock_guard<std::mutex> lk(m_window.mu);
        m_window.playData = 0;
    }
}

// A scratch file that cannot be had: the user is told once, and capture, the
// tone and everything else go on working.
TEST_F(AudioTest, UnusableScratchFileIsReportedOnceAndNothingElseStops)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<CFile>&)> prepare;
    };
    const Case cases[] = {
        {"a folder in the way", [](std::unique_ptr<CFile>&) { std::filesystem::create_directory("temp.wav"); }},
        {"held by another copy",
         [](std::unique_ptr<CFile>& other) {
             other = std::make_unique<CFile>();
             ASSERT_TRUE(other->Open("temp.wav", CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                                     CFile::typeBinary));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CFile> other;
        c.prepare(other);
        ClearBoxes();
        CAudioManager* m = MakeManager();
        EXPECT_FALSE(m->m_fileTemp.IsOpen());
        EXPECT_EQ(m->m_dwState.load(), 0x10000u);
        const int base = RecordCount();
        EXPECT_TRUE(WaitFor([&] { return RecordCount() >= base + 2; }));
        m->SetState(AUDIO_RECORD_TEMP);
        EXPECT_TRUE(WaitFor([&] { return !m->IsState(AUDIO_RECORD_TEMP); }));
        EXPECT_EQ(m->SetState(AUDIO_PLAY_TEMP), 0);
        m->m_nToneFreq = 1000;
        EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
        const int played = PlayCount();
        EXPECT_TRUE(WaitFor([&] { return PlayCount() >= played + 3; }));
        const int rec = RecordCount();
        EXPECT_TRUE(WaitFor([&] { return RecordCount() >= rec + 2; }));
        m->SetState(AUDIO_STOP_ALL);
        DeleteManager();
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("temp.wav"), std::string::npos);
        EXPECT_EQ(boxes[0].caption, "");
        std::error_code ec;
        std::filesystem::remove_all("temp.wav", ec);
    }
}

// A full disk: recording to the file switches off, the user is told once,
// what was written stays, capture runs on.
TEST_F(AudioTest, FailedWriteSwitchesFileRecordingOff)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    std::filesystem::create_symlink("/dev/full", "temp.wav");
    CAudioManager* m = MakeManager();
    ASSERT_TRUE(m->m_fileTemp.IsOpen());
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return !m->IsState(AUDIO_RECORD_TEMP); }));
    EXPECT_EQ(m->m_dwState.load() & 0x300000, 0u);
    EXPECT_TRUE(m->IsState(AUDIO_RECORD));
    const int rec = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= rec + 3; }));
    // Switching recording on again fails again and is told again, once.
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return !m->IsState(AUDIO_RECORD_TEMP); }));
    PumpMessagesFor(std::chrono::milliseconds(20));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) {
        EXPECT_NE(b.text.find("temp.wav"), std::string::npos);
        EXPECT_EQ(b.kind, NoticeKind::Warning);
    }
}

// The window is shown copies from a fixed pool: each stays put until the
// window gives it back; with every copy out, a buffer goes unannounced.
TEST_F(AudioTest, RecordCopiesComeFromAFixedPoolTheWindowGivesBack)
{
    CAudioManager* m = MakeManager();
    ASSERT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
    PumpMessagesFor(std::chrono::milliseconds(10));
    m_window.releaseCopies = false;
    m_window.keepRecorded = true;
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        m_window.recorded.clear();
    }
    const int base = RecordCount();
    for (int i = 0; i < CAudioManager::RECORD_COPY_COUNT; ++i) {
        std::memset(m->m_pRecordBuf[i % 3], i + 1, 8192);
        EXPECT_EQ(m->OnRecordBuffer(i % 3), 1);
    }
    EXPECT_EQ(m->OnRecordBuffer(0), 0); // the pool is used up
    PumpMessagesFor(std::chrono::milliseconds(10));
    ASSERT_EQ(RecordCount(), base + CAudioManager::RECORD_COPY_COUNT);
    const void* held;
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        // Each copy holds what its buffer held when it was handed over.
        for (int i = 0; i < CAudioManager::RECORD_COPY_COUNT; ++i)
            EXPECT_EQ(m_window.recorded[static_cast<size_t>(i) * 4096], static_cast<int16_t>((i + 1) * 0x101));
        ASSERT_EQ(m_window.heldCopies.size(), static_cast<size_t>(CAudioManager::RECORD_COPY_COUNT));
        held = m_window.heldCopies[3];
    }
    m->ReleaseRecordCopy(nullptr); // not a copy: nothing changes
    EXPECT_EQ(m->OnRecordBuffer(0), 0);
    // One given back: the next buffer is announced again, in that copy.
    m->ReleaseRecordCopy(held);
    std::memset(m->m_pRecordBuf[0], 0x7F, 8192);
    EXPECT_EQ(m->OnRecordBuffer(0), 1);
    EXPECT_EQ(m->OnRecordBuffer(0), 0);
    PumpMessagesFor(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lk(m_window.mu);
    ASSERT_EQ(m_window.heldCopies.size(), static_cast<size_t>(CAudioManager::RECORD_COPY_COUNT) + 1);
    EXPECT_EQ(m_window.heldCopies.back(), held);
    EXPECT_EQ(static_cast<const int16_t*>(held)[0], 0x7F7F);
}
