// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "devices/RecordIn.h"
#include "devices/SoundOut.h"

TEST_F(AudioTest, CaptureStartAndStopReportWhatTheyDid)
{
    CAudioManager* m = MakeManager();
    CRecordIn* in = m->m_pRecordIn;
    EXPECT_EQ(in->Start(), 0); // already running
    EXPECT_EQ(LoopbackCard::OpenInputs(), 1);
    // At this speed a buffer fills in about 5 ms, so full buffers come back
    // during the 20 ms between clearing the flag and stopping the device:
    // none of them is written or announced, nor queued again. One hand-over
    // already under way when the stop began may finish.
    LoopbackCard::SetSpeed(8.0);
    m->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(WaitFor([&] { return m->m_fileTemp.GetLength() >= 2 * 8192; }));
    const int64_t before = m->m_fileTemp.GetLength();
    EXPECT_EQ(in->Stop(), 1);
    EXPECT_LE(m->m_fileTemp.GetLength() - before, 8192);
    int full = 0;
    for (const WAVEHDR& h : in->m_waveHdr)
        full += h.dwBytesRecorded == 8192 ? 1 : 0;
    EXPECT_GE(full, 1); // full buffers did come back after the flag was cleared
    EXPECT_EQ(in->m_bRecording.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    PumpMessagesFor(std::chrono::milliseconds(10));
    const int count = RecordCount();
    const int64_t length = m->m_fileTemp.GetLength();
    PumpMessagesFor(std::chrono::milliseconds(40));
    EXPECT_EQ(RecordCount(), count); // nothing arrives after the stop
    EXPECT_EQ(m->m_fileTemp.GetLength(), length);
    m->SetState(AUDIO_STOP_RECORD_TEMP);
    LoopbackCard::SetSpeed(4.0);
    EXPECT_EQ(in->Stop(), 0);
    EXPECT_EQ(in->Start(), 1);
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= count + 3; }));
    EXPECT_TRUE(Boxes().empty());
}

// Each failure of the capture side, with the message the user sees and the
// state the device is left in.
TEST_F(AudioTest, CaptureFailuresShowTheirMessages)
{
    struct Case {
        const char* name;
        LoopbackFaults faults;
        bool failAtStart; // otherwise the fault is set before stopping
        int startResult;
        int stopResult;
        const char* box;
        NoticeKind boxKind;
        int openAfter;
    };
    LoopbackFaults none, noDevice, openFails, startFails, stopFails, resetFails;
    noDevice.noCaptureDevice = true;
    openFails.inOpenFails = true;
    startFails.inStartFails = true;
    stopFails.inStopFails = true;
    resetFails.inResetFails = true;
    const Case cases[] = {
        {"no capture device", noDevice, true, 0, 0, "不能打开录音设备", NoticeKind::Plain, 0},
        {"open fails", openFails, true, 0, 0, "不能打开录音设备", NoticeKind::Plain, 0},
        {"start fails", startFails, true, 0, 1, "不能打开录音设备", NoticeKind::Plain, 0},
        {"stop fails", stopFails, false, 1, 0, "停止录音失败！", NoticeKind::Warning, 1},
        // The reset still hands the buffers back, so the close goes through.
        {"reset fails", resetFails, false, 1, 1, "停止录音失败！", NoticeKind::Warning, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackCard::SetFaults(c.failAtStart ? c.faults : none);
        ClearBoxes();
        CAudioManager* m = MakeManager();
        CRecordIn* in = m->m_pRecordIn;
        EXPECT_EQ(m->m_dwState.load(), 0x10000u); // the word says running whatever the device did
        if (!c.failAtStart)
            LoopbackCard::SetFaults(c.faults);
        // Constructing started capture once; a start failure was shown then.
        EXPECT_EQ(m->SetState(AUDIO_STOP_RECORD), c.stopResult);
        EXPECT_EQ(in->m_bRecording.load(), 0);
        EXPECT_EQ(LoopbackCard::OpenInputs(), c.openAfter);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "");
        EXPECT_EQ(boxes[0].kind, c.boxKind);
        if (c.failAtStart && c.startResult == 0) {
            // A later start on a healthy card works.
            LoopbackCard::SetFaults(none);
            EXPECT_EQ(m->SetState(AUDIO_RECORD), 1);
        }
        m->SetState(AUDIO_STOP_ALL);
        // A device that failed to stop does not outlive the manager, even
        // while the card keeps failing.
        DeleteManager();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        LoopbackCard::SetFaults(none);
    }
}

TEST_F(AudioTest, PlaybackFailuresAreNotRememberedInTheWord)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;

    LoopbackFaults f;
    f.outOpenFails = true;
    LoopbackCard::SetFaults(f);
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
    EXPECT_EQ(m->m_dwState.load(), 0x10000u); // the tone does not count as playing
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_TRUE(Boxes().empty()); // no message for a failed open
    m->SetState(AUDIO_STOP_PLAY);

    LoopbackCard::SetFaults(LoopbackFaults{});
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    f = LoopbackFaults{};
    f.outResetFails = true;
    LoopbackCard::SetFaults(f);
    EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1); // the device stays open
    // The next start closes it before opening a new one.
    LoopbackCard::SetFaults(LoopbackFaults{});
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1);
    EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_TRUE(Boxes().empty());

    // Left open again, and the manager deleted while the card still fails:
    // the device goes with the manager, no callback outlives it.
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    LoopbackCard::SetFaults(f);
    EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1);
    m->SetState(AUDIO_STOP_ALL);
    DeleteManager();
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    LoopbackCard::SetFaults(LoopbackFaults{});
    m = MakeManager();

    // No capture device at all: playback is told so at every start and plays.
    f = LoopbackFaults{};
    f.noCaptureDevice = true;
    LoopbackCard::SetFaults(f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
        EXPECT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.text, "没找到声卡");
        EXPECT_EQ(b.caption, "NumDevs");
    }
}

TEST_F(AudioTest, FormatChangesRestartOnlyRunningSides)
{
    CAudioManager* m = MakeManager();
    m_window.formats.clear();

    // Capture runs: it is stopped, set to 8000 Hz and started again.
    m->SetFormat(AUDIO_DIR_RECORD, 5);
    EXPECT_EQ(m->m_wfxRecord.nSamplesPerSec, 8000u);
    EXPECT_EQ(m->m_wfxRecord.nAvgBytesPerSec, 32000u);
    EXPECT_EQ(m->m_wfxRecord.nBlockAlign, 4);
    EXPECT_EQ(m->m_wfxRecord.cbSize, 18);
    EXPECT_EQ(m->m_nRecordMode, 5);
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    EXPECT_EQ(m->m_pRecordIn->m_wfx.nSamplesPerSec, 8000u);

    // Playback stopped: only the format changes.
    m->SetFormat(AUDIO_DIR_PLAY, 1);
    EXPECT_EQ(m->m_wfxPlay.nSamplesPerSec, 44100u);
    EXPECT_EQ(m->m_wfxPlay.nAvgBytesPerSec, 4u * 44100u);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);

    // Playback running: restarted in the new format.
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    m->SetFormat(AUDIO_DIR_BOTH, 3);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 1);
    EXPECT_EQ(m->m_pSoundOut->m_wfx.nSamplesPerSec, 24000u);
    EXPECT_EQ(m->m_pRecordIn->m_wfx.nSamplesPerSec, 24000u);
    EXPECT_EQ(m->m_dwState.load(), 0x10003u);
    const int played = PlayCount();
    EXPECT_TRUE(WaitFor([&] { return PlayCount() >= played + 3; }));

    // Unknown direction or mode: nothing changes, the call is still announced.
    m->SetFormat(2, 0);
    m->SetFormat(AUDIO_DIR_PLAY, 9);
    m->SetFormat(AUDIO_DIR_RECORD, -1);
    EXPECT_EQ(m->m_wfxPlay.nSamplesPerSec, 24000u);
    EXPECT_EQ(m->m_nPlayMode, 3);
    EXPECT_EQ(m->m_nRecordMode, 3);

    const std::vector<std::pair<int, int>> expected = {{6, 5}, {1, 1}, {65537, 3}, {2, 0}, {1, 9}, {6, -1}};
    EXPECT_EQ(m_window.formats, expected);
}

// Through the loopback cable the played tone comes back sample for sample.
TEST_F(AudioTest, PlayedToneComesBackAsCapture)
{
    CAudioManager* m = MakeManager();
    m_window.keepPlayed = true;
    m_window.keepRecorded = true;
    m->m_nToneFreq = 1500;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    const int base = RecordCount();
    ASSERT_TRUE(WaitFor([&] { return RecordCount() >= base + 8; }));
    m->SetState(AUDIO_STOP_ALL);
    PumpMessagesFor(std::chrono::milliseconds(10));

    std::lock_guard<std::mutex> lk(m_window.mu);
    ASSERT_GE(m_window.played.size(), 3u * 4096u);
    const std::vector<int16_t> first(m_window.played.begin(), m_window.played.begin() + 3 * 4096);
    auto it = std::search(m_window.recorded.begin(), m_window.recorded.end(), first.begin(), first.end());
    EXPECT_NE(it, m_window.recorded.end());
}

// Playback paces itself by the window: a window that refuses a buffer stops it.
TEST_F(AudioTest, RefusedPlayBufferStopsPlayback)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        m_window.playAnswer = 0;
    }
    EXPECT_EQ(m->SetState(AUDIO_PLAY_TONE), 0);
    EXPECT_EQ(m->m_pSoundOut->m_bPlaying.load(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_EQ(m->m_dwState.load(), 0x10000u); // a start the window refused is not remembered either
}

// Both sides to a new mode: playback is restarted first, then capture. The
// first playback buffer filled during the change sees the new playback format
// and the capture device still in the old one.
TEST_F(AudioTest, BothSidesRestartPlaybackBeforeCapture)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    std::vector<std::pair<DWORD, DWORD>> seen; // (playback rate, capture device rate)
    m_window.onPlayData = [&] {
        seen.emplace_back(m->m_pSoundOut->m_wfx.nSamplesPerSec, m->m_pRecordIn->m_wfx.nSamplesPerSec);
    };
    m->SetFormat(AUDIO_DIR_BOTH, 3);
    m_window.onPlayData = nullptr;
    const auto first = std::find_if(seen.begin(), seen.end(), [](const auto& p) { return p.first == 24000; });
    ASSERT_NE(first, seen.end());
    EXPECT_EQ(first->second, 48000u);
    EXPECT_EQ(m->m_pRecordIn->m_wfx.nSamplesPerSec, 24000u);
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
}

// A one-channel input (a headset microphone) qualifies: the back end hands the
// program stereo all the same.
TEST_F(AudioTest, MonoCaptureDeviceIsAccepted)
{
    LoopbackFaults f;
    f.monoCapture = true;
    LoopbackCard::SetFaults(f);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wChannels, 1);
    CAudioManager* m = MakeManager();
    EXPECT_EQ(m->m_pRecordIn->m_bRecording.load(), 1);
    EXPECT_EQ(m->m_pRecordIn->m_wfx.nChannels, 2);
    const int base = RecordCount();
    EXPECT_TRUE(WaitFor([&] { return RecordCount() >= base + 3; }));
    EXPECT_TRUE(Boxes().empty());
}
