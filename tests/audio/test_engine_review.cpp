// SPDX-License-Identifier: GPL-3.0-or-later
// Races and ownership in the engine: a stop the callback thread is carrying
// out when the manager goes, close messages of an older device, commands
// served while the user-interface thread waits inside a device call, and the
// scratch file's writes meeting its truncation.
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

void WriteBlocks(const char* name, int blocks, char first)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    for (int b = 0; b < blocks; ++b) {
        const std::string block(8192, static_cast<char>(first + b));
        f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

std::vector<char> ReadAll(const char* name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// Ends the test process when a test hangs (a deadlock), so that it fails in
// seconds rather than at the test runner's timeout.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lk(m_mu);
              if (!m_cv.wait_for(lk, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "deadlock: the test did not finish within %d s\n",
                               static_cast<int>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lk(m_mu);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

  private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

// The end of a file stops playback from the callback thread (40 ms wait,
// reset, close). Deleting the manager meanwhile waits for that stop: once the
// delete returns, the device is closed and nothing uses the manager.
TEST_F(AudioTest, DeleteWaitsForAStopTheCallbackThreadIsCarryingOut)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        WriteBlocks("temp.wav", 5, 'a');
        CAudioManager* m = MakeManager();
        // Capture's own stop waits long enough to hide the race: out of the way.
        ASSERT_EQ(m->SetState(AUDIO_STOP_RECORD), 1);
        ASSERT_EQ(m->SetState(AUDIO_PLAY_TEMP), 1);
        // The word changes before the callback thread starts its stop.
        ASSERT_TRUE(WaitFor([&] { return m->IsState(AUDIO_STOP_PLAY) != 0; }));
        const int resets = LoopbackCard::OutputResets();
        m->SetState(AUDIO_STOP_ALL);
        DeleteManager();
        // The stop (whoever carried it out) has reset the device by now.
        EXPECT_EQ(LoopbackCard::OutputResets(), resets + 1);
        EXPECT_TRUE(WaitFor([] { return LoopbackCard::OpenOutputs() == 0; }));
    }
}

// A close message that an older device sends late (after a newer device set
// up the headers) leaves the newer device's headers alone.
TEST_F(AudioTest, LateCloseMessagesOfAnOlderDeviceLeaveTheHeadersAlone)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    CRecordIn* in = m->m_pRecordIn;
    CSoundOut* out = m->m_pSoundOut;
    const HWAVEIN oldIn = in->m_hWaveIn;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    const HWAVEOUT oldOut = out->m_hWaveOut;
    // Both restarted on new devices.
    m->SetFormat(AUDIO_DIR_BOTH, 1);
    ASSERT_NE(in->m_hWaveIn, oldIn);
    ASSERT_NE(out->m_hWaveOut, oldOut);

    CRecordIn::WaveInProc(oldIn, WIM_CLOSE, reinterpret_cast<DWORD_PTR>(in), 0, 0);
    CSoundOut::WaveOutProc(oldOut, WOM_CLOSE, reinterpret_cast<DWORD_PTR>(out), 0, 0);
    for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
        EXPECT_EQ(in->m_waveHdr[i].lpData, reinterpret_cast<LPSTR>(m->m_pRecordBuf[i]));
        EXPECT_EQ(out->m_waveHdr[i].lpData, reinterpret_cast<LPSTR>(m->m_pPlayBuf[i]));
    }
    // And both go on circulating their buffers, which they could not with
    // headers unprepared. (The flags themselves are not read here: the
    // device threads change them as the buffers complete.)
    const int played = PlayCount();
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return PlayCount() >= played + 6 && RecordCount() >= recorded + 6; }));
    EXPECT_EQ(m->SetState(AUDIO_STOP_ALL), 1);
}

// While the playback start shows its message box (no capture device), the
// user-interface thread serves other commands; none of them may find a lock
// that the start holds.
TEST_F(AudioTest, CommandsServedDuringTheStartsMessageBoxDoNotDeadlock)
{
    Watchdog watchdog(std::chrono::seconds(20));
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    LoopbackFaults f;
    f.noCaptureDevice = true;
    LoopbackCard::SetFaults(f);
    int served = 0;
    SetNoticeFunction([&](const std::string& text, const std::string&, NoticeKind) {
        if (text == "没找到声卡" && served++ == 0) {
            // As if the user clicked the tone and the stop buttons while the
            // box was up.
            EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
            EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 0);
            EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
        }
    });
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 1);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1);
    EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
}

// Capture keeps the same rule: while its failed stop's notice is up, a start
// served from inside it does nothing (the stopped device is still open and
// being given up); the next start afterwards closes that one and runs.
TEST_F(AudioTest, CaptureStartServedDuringItsStopsNoticeDoesNothing)
{
    Watchdog watchdog(std::chrono::seconds(20));
    CAudioManager* m = MakeManager();
    LoopbackFaults f;
    f.inStopFails = true;
    LoopbackCard::SetFaults(f);
    int served = 0;
    SetNoticeFunction([&](const std::string& text, const std::string&, NoticeKind) {
        if (text == "停止录音失败！" && served++ == 0) {
            EXPECT_EQ(m->SetState(AUDIO_RECORD), 0);
            EXPECT_EQ(LoopbackCard::OpenInputs(), 1);
        }
    });
    EXPECT_EQ(m->SetState(AUDIO_STOP_RECORD), 0);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 0);
    LoopbackCard::SetFaults(LoopbackFaults{});
    EXPECT_EQ(m->SetState(AUDIO_RECORD), 1);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 1);
    const int recorded = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= recorded + 3; }));
}

// A short write that starts inside the file (the scratch file is written
// where a playback left its position) takes back only what it added at the
// end; the blocks after it stay.
TEST_F(AudioTest, ShortWriteInsideTheFileKeepsWhatFollows)
{
    WriteBlocks("temp.wav", 4, 'a');
    const std::vector<char> before = ReadAll("temp.wav");
    CFile f;
    ASSERT_TRUE(f.Open("temp.wav", CFile::modeReadWrite | CFile::typeBinary));
    // The file may grow to 12000 bytes only: a write of one block at 8192
    // stops short at 12000, in the middle of the file.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    limit.rlim_cur = 12000;
    setrlimit(RLIMIT_FSIZE, &limit);
    ASSERT_EQ(f.Seek(8192, CFile::begin), 8192);
    const std::string block(8192, 'z');
    const BOOL written = f.Write(block.data(), 8192);
    const int64_t pos = f.GetPosition();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(pos, 8192); // back where the write began
    f.Close();
    const std::vector<char> after = ReadAll("temp.wav");
    ASSERT_EQ(after.size(), before.size());
    // What the short write put in is there; everything after it is as before.
    EXPECT_TRUE(std::equal(after.begin() + 12000, after.end(), before.begin() + 12000));
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 8192, before.begin()));

    // At the end of the file the short tail is taken back as before.
    ASSERT_TRUE(f.Open("temp.wav", CFile::modeReadWrite | CFile::typeBinary));
    limit.rlim_cur = 4 * 8192 + 100;
    sigaction(SIGXFSZ, &ignore, &old);
    setrlimit(RLIMIT_FSIZE, &limit);
    ASSERT_EQ(f.Seek(0, CFile::end), 4 * 8192);
    EXPECT_FALSE(f.Write(block.data(), 8192));
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(f.GetLength(), 4 * 8192);
    EXPECT_EQ(f.GetPosition(), 4 * 8192);
}

// Recording switched on again and again while capture writes fast: each time
// the file is emptied and rewound in one step, so no capture write lands at
// the old end in between (which would leave the file longer than what was
// written since, with a hole in front of that block).
TEST_F(AudioTest, EmptyingTheScratchFileIsOneStepWhileCaptureWrites)
{
    LoopbackCard::SetSpeed(40.0);
    CAudioManager* m = MakeManager();
    constexpr int64_t kGrown = 6 * 8192;
    int stray = 0;
    for (int round = 0; round < 300; ++round) {
        m->SetState(AUDIO_RECORD_TEMP);
        // Taken while capture writes: at most the buffer or two written since.
        const int64_t length = m->m_fileTemp.GetLength();
        if (length >= kGrown)
            ++stray;
        ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= kGrown; }));
    }
    EXPECT_EQ(stray, 0);
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    EXPECT_EQ(std::filesystem::file_size("temp.wav") % 8192, 0u);
}
