#include "tests/audio/AudioFixture.h"

#include "audio/ToneGenerator.h"
#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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

}  // namespace

TEST_F(AudioTest, RecordingWritesWholeCapturedBuffersAndRestartEmptiesTheFile)
{
    CAudioManager* m = MakeManager();
    m_window.keepRecorded = true;
    m->m_nToneFreq = 440;  // something other than silence comes back through the cable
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

TEST_F(AudioTest, RecordingAgainStartsOverAtOffsetZero)
{
    WritePattern("temp.wav", 5 * 8192);
    CAudioManager* m = MakeManager();
    EXPECT_EQ(std::filesystem::file_size("temp.wav"), 5u * 8192u);  // kept from the last run
    m->SetState(AUDIO_RECORD_TEMP);
    EXPECT_EQ(m->m_fileTemp.GetLength(), 0);
    EXPECT_EQ(m->m_fileTemp.GetPosition(), 0);
    m->SetState(AUDIO_STOP_RECORD_TEMP);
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
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 5 * 8192, reinterpret_cast<const char*>(m_window.played.data())));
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
        {
            std::lock_guard<std::mutex> lk(m_boxMutex);
            m_boxes.clear();
        }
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
        EXPECT_EQ(b.type & 0xF0, MB_ICONWARNING);
    }
}
