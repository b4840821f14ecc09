// The capture device: opens the sound card's input in the audio manager's
// capture format, keeps the manager's three capture buffers circulating,
// hands every full buffer to the manager and queues it again. The audio
// manager creates it and starts and stops it through its state and format
// changes, always on the user-interface thread.
#pragma once

#include "audio/AudioTypes.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <mutex>

class CAudioManager;

class CRecordIn {
  public:
    explicit CRecordIn(CAudioManager* pManager);
    // Stops and closes a device still open (one that failed to stop among
    // them), so that no callback reaches this object once it is gone.
    virtual ~CRecordIn();

    int Start();
    // Start without the message box, for the audio manager's restart once the
    // sound server is back.
    int StartQuietly();
    int Stop();
    int OpenDevice();
    int FindDevice(WORD wFormatTag);
    // Hands buffer nIndex to the manager and queues it again on hwi, the
    // device that returned it.
    int ProcessBuffer(HWAVEIN hwi, int nIndex);
    static void WaveInProc(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    // True when the last Start failed because there was no capture device or
    // no sound server to ask.
    bool NoDevice() const { return m_bNoDevice.load(); }

    CAudioManager* m_pManager;
    std::atomic<int> m_bRecording{0};
    HWAVEIN m_hWaveIn = nullptr;
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[AUDIO_BUFFER_COUNT]{};

  private:
    int StartDevice(bool bReport);
    void CloseLeftOpen();

    // The device whose buffers are in circulation; callbacks of any other
    // (an earlier, closed one) are ignored.
    std::atomic<HWAVEIN> m_hRunning{nullptr};
    // The device the headers are prepared for. The close message of an older
    // device leaves them alone. Guarded by m_hdrMutex, which is held only for
    // these few steps, never across a wait.
    std::mutex m_hdrMutex;
    HWAVEIN m_hHeaderOwner = nullptr;
    // A device that failed to stop and so stayed open (user-interface thread).
    HWAVEIN m_hLeftOpen = nullptr;
    std::atomic<bool> m_bNoDevice{false};
    // Callbacks under way; the destructor waits for them.
    std::atomic<int> m_nInCallback{0};
};
