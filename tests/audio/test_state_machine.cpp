// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <fstream>

namespace {

// Drives the audio manager by state numbers and checks that its state word, its return values and
// the running flags of both devices agree. One test looks at a manager just made, the next walks a
// single manager through a sequence where each step starts from what the last one left, and the
// third writes words straight into a stopped manager to check how they are read back. The files to
// be played are written here first, filled with one repeated byte.
void WriteFile(const char* name, size_t bytes, char fill)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    std::string data(bytes, fill);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

} // namespace

TEST_F(AudioTest, FreshManagerCapturesInModeZero)
{
    CAudioManager* m = MakeManager();
    // The capture bit on its own: nothing plays and nothing is recorded to file.
    EXPECT_EQ(m->m_dwState.load(), 0x10000u);
    EXPECT_TRUE(m->IsState(AUDIO_RECORD));
    EXPECT_TRUE(m->IsState(AUDIO_STOP_PLAY));
    EXPECT_FALSE(m->IsState(AUDIO_PLAY_TEMP));
    EXPECT_EQ(m->m_nShowSource.load(), AUDIO_DIR_RECORD);
    for (WAVEFORMATEX* f : {&m->m_wfxPlay, &m->m_wfxRecord}) {
        EXPECT_EQ(f->wFormatTag, 1);
        EXPECT_EQ(f->nChannels, 2);
        EXPECT_EQ(f->nSamplesPerSec, 48000u);
        EXPECT_EQ(f->nAvgBytesPerSec, 4u * 48000u);
        EXPECT_EQ(f->nBlockAlign, 4);
        EXPECT_EQ(f->wBitsPerSample, 16);
        EXPECT_EQ(f->cbSize, 18);
    }
    EXPECT_EQ(m->GetFormat(AUDIO_DIR_PLAY), &m->m_wfxPlay);
    EXPECT_EQ(m->GetFormat(AUDIO_DIR_RECORD), &m->m_wfxRecord);
    // A direction must name one side; both together have no single format to point at.
    EXPECT_EQ(m->GetFormat(AUDIO_DIR_BOTH), nullptr);
    // The window hears of the starting format once, for both directions together, not once for
    // each.
    ASSERT_EQ(m_window.formats.size(), 1u);
    EXPECT_EQ(m_window.formats[0], std::make_pair(AUDIO_DIR_BOTH, 0));
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    EXPECT_TRUE(std::filesystem::exists("temp.wav"));
    // The flag above only says that capture was started; arriving buffers show that it runs.
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= 2; }));
}

// Every state number applied in turn, with the word, the result and the
// device that each leaves behind.
TEST_F(AudioTest, TransitionsFollowTheStateTable)
{
    // Both files long enough to outlast the steps.
    WriteFile("temp.wav", 400 * 8192, 7);
    WriteFile("chosen.raw", 400 * 8192, 9);
    CAudioManager* m = MakeManager();
    // AUDIO_PLAY_FILE reads from this file, so it has to be open before the table reaches that
    // step.
    ASSERT_TRUE(m->m_filePlay.Open("chosen.raw", CFile::modeRead | CFile::typeBinary));
    struct Step {
        int state;
        DWORD word;
        int result;
        int playing;
        int recording;
    };
    // The order matters, since each row starts from the word above it. The result is 1 just where
    // a device starts or stops: the first tone gives 1, a repeat or a change of source gives 0.
    // The low bits hold the source, 1 for temp.wav, 3 for the tone and 5 for the file. State 4
    // sets the lowest bit with nothing playing, so the word alone does not tell whether the device
    // runs. Stopping capture clears 0x20000 along with 0x10000: 0x30031 becomes 0x31.
    const Step steps[] = {
        {AUDIO_PLAY_TONE, 0x10003, 1, 1, 1},
        {AUDIO_PLAY_TONE, 0x10003, 0, 1, 1},
        {AUDIO_PLAY_TEMP, 0x10001, 0, 1, 1}, // switches the source while playing
        {AUDIO_PLAY_FILE, 0x10005, 0, 1, 1},
        {AUDIO_STOP_PLAY, 0x10000, 1, 0, 1},
        {AUDIO_STOP_PLAY, 0x10000, 0, 0, 1},
        {AUDIO_RECORD_TEMP, 0x110000, 0, 0, 1},
        {9, 0x210000, 0, 0, 1},
        {AUDIO_STOP_RECORD_TEMP, 0x10000, 0, 0, 1},
        {4, 0x10011, 0, 0, 1},
        {5, 0x10031, 0, 0, 1},
        {10, 0x10031, 0, 0, 1},
        {7, 0x30031, 0, 0, 1},
        {11, 0x30031, 0, 0, 1}, // not a state number: nothing changes
        {AUDIO_STOP_RECORD, 0x31, 1, 0, 0},
        {AUDIO_STOP_RECORD, 0x31, 0, 0, 0},
        {AUDIO_RECORD, 0x10031, 1, 0, 1},
        {AUDIO_PLAY_TONE, 0x10033, 1, 1, 1},
        {AUDIO_STOP_ALL, 0x0, 1, 0, 0},
        {AUDIO_STOP_ALL, 0x0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "state " << s.state);
        EXPECT_EQ(m->SetState(s.state), s.result);
        EXPECT_EQ(m->m_dwState.load(), s.word);
        EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), s.playing);
        EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), s.recording);
        PumpMessagesFor(std::chrono::milliseconds(3));
    }
}

TEST_F(AudioTest, IsStateReadsTheWord)
{
    CAudioManager* m = MakeManager();
    // With both devices stopped, the words written below describe no running device.
    m->SetState(AUDIO_STOP_ALL);
    struct Case {
        DWORD word;
        int state;
        int expected;
    };
    // Playing states compare the whole source, so 0x10003 is the tone and not temp.wav, although
    // the lowest bit is set in both.
    const Case cases[] = {
        {0x10000, AUDIO_STOP_ALL, 1},
        {0x0, AUDIO_STOP_ALL, 1},
        {0x10001, AUDIO_PLAY_TEMP, 1},
        {0x10003, AUDIO_PLAY_TEMP, 0},
        {0x10003, AUDIO_PLAY_TONE, 1},
        {0x10005, AUDIO_PLAY_FILE, 1},
        {0x10005, AUDIO_PLAY_TONE, 0},
        {0x110003, AUDIO_RECORD_TEMP, 1},
        {0x210000, AUDIO_RECORD_TEMP, 0},
        {0x210000, 9, 1},
        {0x10000, AUDIO_STOP_PLAY, 1},
        {0x10003, AUDIO_STOP_PLAY, 0},
        {0x10003, AUDIO_STOP_RECORD, 0},
        {0x3, AUDIO_STOP_RECORD, 1},
        {0x110000, AUDIO_STOP_RECORD_TEMP, 0},
        {0x210000, AUDIO_STOP_RECORD_TEMP, 0},
        {0x10000, AUDIO_STOP_RECORD_TEMP, 1},
        {0x10001, 10, 1},
        {0x30000, 7, 1},
        {0x10000, 7, 0},
        {0x10000, 11, 0},
    };
    for (const Case& c : cases) {
        m->m_dwState = c.word;
        EXPECT_EQ(m->IsState(c.state), c.expected) << std::hex << "word 0x" << c.word << " state " << c.state;
    }
    // Puts back the word that fits the stopped devices before the manager is torn down.
    m->m_dwState = 0;
}
