// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <fstream>
#include <random>

namespace {

// Samples the queue of a running device a number of times: with all three
// buffers in circulation it holds three whenever no callback is under way.
int MostQueued(const void* hDevice)
{
    int most = 0;
    for (int i = 0; i < 200 && most < 3; ++i) {
        most = std::max(most, WaveQueuedBuffers(hDevice));
        PumpMessagesFor(std::chrono::milliseconds(1));
    }
    return most;
}

} // namespace

// From the user-interface thread, thousands of commands in a fixed random
// order while both callback threads run and send their messages: it must end
// without a deadlock and with every buffer still in circulation.
TEST_F(AudioTest, StressCommandsWhileCallbacksRun)
{
    {
        std::ofstream f("chosen.raw", std::ios::binary);
        std::string block(8192, 3);
        for (int i = 0; i < 20; ++i)
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    LoopbackCard::SetSpeed(8.0);
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 2300;
    std::mt19937 rng(20261215);
    const int kSteps = 2000;
    for (int step = 0; step < kSteps; ++step) {
        const int op = static_cast<int>(rng() % 100);
        if (op < 20) {
            m->SetState(AUDIO_PLAY_TONE);
        } else if (op < 32) {
            m->SetState(AUDIO_PLAY_TEMP);
        } else if (op < 40) {
            if (!m->m_filePlay.IsOpen() || m->m_filePlay.Seek(0, CFile::begin) < 0)
                m->m_filePlay.Open("chosen.raw", CFile::modeRead | CFile::typeBinary);
            m->SetState(AUDIO_PLAY_FILE);
        } else if (op < 58) {
            m->SetState(AUDIO_STOP_PLAY);
        } else if (op < 68) {
            m->SetState(AUDIO_RECORD_TEMP);
        } else if (op < 76) {
            m->SetState(AUDIO_STOP_RECORD_TEMP);
        } else if (op < 80) {
            m->SetFormat(AUDIO_DIR_PLAY, static_cast<int>(rng() % AUDIO_MODE_COUNT));
        } else if (op < 82) {
            m->SetFormat(AUDIO_DIR_RECORD, static_cast<int>(rng() % 2));
        } else if (op < 86) {
            m->m_nShowSource = (rng() & 1) ? AUDIO_DIR_PLAY : AUDIO_DIR_RECORD;
        } else if (op < 90) {
            m->m_nToneFreq = 1 + static_cast<int>(rng() % 24000);
        } else {
            PumpMessagesFor(std::chrono::milliseconds(rng() % 3));
        }
    }
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    m->SetFormat(AUDIO_DIR_BOTH, 0);

    // Both sides still work, with all three buffers going round.
    m->SetState(AUDIO_STOP_PLAY);
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    EXPECT_EQ(MostQueued(m->m_pSoundOut->m_hWaveOut), 3);
    EXPECT_EQ(MostQueued(m->m_pRecordIn->m_hWaveIn), 3);
    const int played = PlayCount();
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return PlayCount() >= played + 10 && RecordCount() >= recorded + 10; }));
    EXPECT_EQ(m->SetState(AUDIO_STOP_ALL), 1);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(std::filesystem::file_size("temp.wav") % 8192, 0u);
}
