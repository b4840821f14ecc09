// The capture device: opens the sound card's input in the audio manager's
// capture format, keeps the manager's three capture buffers circulating,
// hands every full buffer to the manager and queues it again. The audio
// manager creates it and starts and stops it through its state and format
// changes, always on the user-interface thread.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <atomic>

class CAudioManager;

// The device check shared by both devices: the number of the first capture
// device that takes the format, -1 when none does, -2 when there is none.
int FindCaptureDevice(WORD wFormatTag);

// Sets up the header of one of the manager's buffers before it is queued:
// the whole 8192 bytes, nothing recorded, the buffer's index as user data.
void InitBufferHeader(WAVEHDR& h, BYTE* pBuffer, int nIndex);

class CRecordIn {
public:
    explicit CRecordIn(CAudioManager* pManager);
    virtual ~CRecordIn();

    int Start();
    int Stop();
    int OpenDevice();
    int FindDevice(WORD wFormatTag);
    int ProcessBuffer(int nIndex);
    static void WaveInProc(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    CAudioManager* m_pManager;
    std::atomic<int> m_bRecording{0};
    HWAVEIN m_hWaveIn = nullptr;
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[3]{};

private:
    // The device whose buffers are in circulation; callbacks of any other
    // (an earlier, closed one) are ignored.
    std::atomic<HWAVEIN> m_hRunning{nullptr};
};
