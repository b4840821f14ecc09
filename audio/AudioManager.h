// SPDX-License-Identifier: GPL-3.0-or-later
// The engine of the lab: the one audio manager, created by the audio manager
// window and reachable through g_pAudioManager. It holds the two PCM formats,
// the state word that says what plays and whether the input is recorded to
// the scratch file, the six audio buffers, the scratch file "temp.wav", the
// chosen file and the tone frequency. The toolbar and the control panel drive
// it through IsState and SetState; the devices reach it as their owner
// (CDeviceOwner) and call FillPlayBuffer and OnRecordBuffer on their callback
// threads.
#pragma once

#include "audio/AudioTypes.h"
#include "devices/DeviceOwner.h"
#include "platform/core/CFile.h"
#include "platform/core/CString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class CRecordIn;
class CSoundOut;

class CAudioManager final : public CDeviceOwner {
  public:
    explicit CAudioManager(HWND hNotifyWnd);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    int Init();

    // Formats and modes.
    WAVEFORMATEX* GetFormat(int nDir);
    void SetFormat(int nDir, int nMode);
    // The format of the side the views show (m_nShowSource): the capture
    // format while it is AUDIO_DIR_RECORD, else the playback format.
    const WAVEFORMATEX& ShownFormat() const;

    // State machine. SetState changes the word before the device action; a
    // playback start that the device refuses takes the playback bits back out.
    int IsState(int nState) const;
    int SetState(int nState);

    // What the devices ask of their owner.
    const WAVEFORMATEX& RecordFormat() const override { return m_wfxRecord; }
    const WAVEFORMATEX& PlayFormat() const override { return m_wfxPlay; }
    BYTE* RecordBuffer(int nIndex) override { return m_pRecordBuf[nIndex]; }
    BYTE* PlayBuffer(int nIndex) override { return m_pPlayBuf[nIndex]; }

    // Playback sources and record path.
    BYTE* FillPlayBuffer(int nIndex) override;
    int OnRecordBuffer(int nIndex) override;
    // Gives back the copy of a captured buffer that WM_RECORD_DATA carried
    // (its wParam). The window calls it once it has handled the message; the
    // copy stays unchanged until then. Copies not given back fill the pool,
    // and further buffers are then not announced.
    void ReleaseRecordCopy(const void* pCopy);
    // Where a captured buffer's copy (as WM_RECORD_DATA hands it) lies: which
    // start of capture it came from, and its number among that start's
    // buffers (0 for the first). Buffers follow on from one another within
    // one start, whether or not each was announced. False for anything but
    // a copy held by the window. User-interface thread.
    bool CapturePosition(const void* pCopy, unsigned* pStart, uint64_t* pIndex) const;

    // Which thread may touch each member below. "UI" is the user-interface
    // thread; "playback" and "capture" are the two devices' worker threads,
    // which call FillPlayBuffer and OnRecordBuffer.

    // The two devices: made by the constructor and deleted by the
    // destructor, never replaced in between, so any thread may follow the
    // pointers. Their Start and Stop are the UI's (the playback thread also
    // stops its own device at the end of a source, which does not wait for
    // itself); the control panel also keeps the volume word
    // m_pSoundOut->m_dwVolume, which only the UI reads and writes.
    CRecordIn* m_pRecordIn = nullptr;
    CSoundOut* m_pSoundOut = nullptr;
    // The state word: any thread, always through IsState and SetState (one
    // atomic read-modify-write each); the playback thread clears the playback
    // bits when its source runs out.
    std::atomic<DWORD> m_dwState{0};
    // The scratch file: opened and closed by the UI (Init, destructor),
    // rewound and emptied by the UI in SetState; written by the capture
    // thread while AUDIO_RECORD_TEMP is set and read by the playback thread
    // while AUDIO_PLAY_TEMP is set. CFile takes its own lock around each
    // call, so a seek or an empty never lands inside a read or a write.
    CFile m_fileTemp;
    // The six buffers of each side, allocated by the constructor for the
    // manager's life. A play buffer's bytes are the playback thread's while
    // it fills and queues it; a record buffer's the capture device's until
    // OnRecordBuffer, on the capture thread, has written and copied it.
    BYTE* m_pPlayBuf[AUDIO_BUFFER_COUNT] = {};
    BYTE* m_pRecordBuf[AUDIO_BUFFER_COUNT] = {};
    // The formats and their mode numbers: written only by SetFormat on the
    // UI, with the device of that side stopped, and read by that device when
    // it starts and by its thread while it runs (the stop and the start that
    // bracket the write order it); any UI code may read them.
    WAVEFORMATEX m_wfxRecord = {};
    int m_nRecordMode = 0;
    WAVEFORMATEX m_wfxPlay = {};
    int m_nPlayMode = 0;
    // Fixed by the constructor; both devices' threads send to it.
    HWND m_hNotifyWnd = nullptr;
    // The tone's frequency in Hz: written by the UI (control panel), read by
    // the playback thread for each buffer.
    std::atomic<int> m_nToneFreq{0};
    // The side the views show, AUDIO_DIR_RECORD or AUDIO_DIR_PLAY: written and
    // read by the UI (control panel, audio manager window, ShownFormat);
    // atomic so that a test or a future device thread may read it too.
    std::atomic<int> m_nShowSource{AUDIO_DIR_RECORD};
    // The chosen file's path: UI only.
    CString m_strPlayFile;
    // The chosen file: opened and closed by the UI (control panel), read by
    // the playback thread while AUDIO_PLAY_FILE is set. The UI opens it
    // before setting that bit and closes it only after clearing the bit,
    // stopping the device and waiting half a second more, so that a read
    // already past the bit's check has ended (see CAction::OnPlayFile).
    CFile m_filePlay;

    // Copies of captured buffers that the window has not given back, at
    // most this many at a time.
    static constexpr int RECORD_COPY_COUNT = 8;

  private:
    struct ServerWatch;

    // Starts playback for a playback state just set; clears the playback
    // bits again when the device did not start.
    int StartPlayback();
    int ReadSourceBlock(CFile& file, BYTE* buf);
    void ReportScratchProblem(const char* text);
    // The sound server went away / is back: user-interface thread, posted by
    // the watch thread.
    void OnServerLost();
    void OnServerBack();
    // Captured buffers stopped coming for more than a second while capture
    // runs / came again: user-interface thread, posted by the watch thread.
    void OnCaptureStalled();
    void OnCaptureFlows();
    // Keeps the watch thread's view of capture in step after capture may have
    // started or stopped (user-interface thread).
    void NoteCaptureRunning();
    // Has the watch thread look for the server about every second.
    void LookForServer();
    void StartServerWatch();
    void StopServerWatch();

    std::atomic<bool> m_bScratchNoticeShown{false};
    std::atomic<bool> m_bWriteNoticeShown{false};

    // A fixed pool of copies of captured buffers for the window: the capture
    // thread fills a free one, the window reads it and gives it back.
    BYTE* m_pRecordCopy[RECORD_COPY_COUNT] = {};
    std::atomic<bool> m_bRecordCopyBusy[RECORD_COPY_COUNT] = {};
    // Each copy's start of capture and buffer number, written before it is
    // posted; and the device thread's count of the present start's buffers.
    unsigned m_nCopyStart[RECORD_COPY_COUNT] = {};
    uint64_t m_nCopyIndex[RECORD_COPY_COUNT] = {};
    std::atomic<unsigned> m_nCountedStart{0};
    std::atomic<uint64_t> m_nCaptured{0};

    // Noticing that the sound server went away and finding it again.
    std::shared_ptr<ServerWatch> m_pWatch;
    std::thread m_watchThread;
    int m_nLossListener = 0;
    // Set while the server is gone, and while the window has been told of a
    // stall (user-interface thread only).
    bool m_bServerGone = false;
    bool m_bStallShown = false;
    // Lets work posted by the watch thread find out whether this object still
    // exists when it runs.
    std::shared_ptr<CAudioManager*> m_pSelf;
};

// The one audio manager; null before the audio manager window creates it and
// after it destroys it.
extern CAudioManager* g_pAudioManager;
