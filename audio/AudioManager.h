// The engine of the lab: the one audio manager, created by the audio manager
// window and reachable through g_pAudioManager. It holds the two PCM formats,
// the state word that says what plays and whether the input is recorded to
// the scratch file, the six audio buffers, the scratch file "temp.wav", the
// chosen file and the tone frequency. The toolbar and the control panel drive
// it through IsState and SetState; the devices call FillPlayBuffer and
// OnRecordBuffer on their callback threads.
#pragma once

#include "audio/AudioTypes.h"
#include "platform/core/CFile.h"
#include "platform/core/CString.h"

#include <atomic>

class CRecordIn;
class CSoundOut;

class CAudioManager {
public:
    explicit CAudioManager(HWND hNotifyWnd);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    int Init();

    // Formats and modes.
    WAVEFORMATEX* GetFormat(int nDir);
    void SetFormat(int nDir, int nMode);

    // State machine.
    int IsState(int nState) const;
    int SetState(int nState);

    // Playback sources and record path.
    BYTE* FillPlayBuffer(int nIndex);
    int OnRecordBuffer(int nIndex);

    CRecordIn* m_pRecordIn = nullptr;
    CSoundOut* m_pSoundOut = nullptr;
    std::atomic<DWORD> m_dwState{0};
    CFile m_fileTemp;
    BYTE* m_pPlayBuf[AUDIO_BUFFER_COUNT] = {};
    BYTE* m_pRecordBuf[AUDIO_BUFFER_COUNT] = {};
    WAVEFORMATEX m_wfxRecord = {};
    int m_nRecordMode = 0;
    WAVEFORMATEX m_wfxPlay = {};
    int m_nPlayMode = 0;
    HWND m_hNotifyWnd = nullptr;
    std::atomic<int> m_nToneFreq{0};
    std::atomic<int> m_nShowSource{AUDIO_DIR_RECORD};
    CString m_strPlayFile;
    CFile m_filePlay;

private:
    int ReadSourceBlock(CFile& file, BYTE* buf);
    void ReportScratchProblem(const char* text);

    std::atomic<bool> m_bScratchNoticeShown{false};
    std::atomic<bool> m_bWriteNoticeShown{false};
};

// The one audio manager; null before the audio manager window creates it and
// after it destroys it.
extern CAudioManager* g_pAudioManager;
