// The playback device: opens output device 0 in the audio manager's playback
// format, primes it with three buffers that the manager fills, and refills and
// queues each buffer again once it has been played, until the manager has
// nothing more to play. Also holds the output volume word that the control
// panel reads and sets. Created by the audio manager, which starts and stops
// it through its state and format changes.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <mutex>

class CAudioManager;

class CSoundOut {
public:
    explicit CSoundOut(CAudioManager* pManager);
    virtual ~CSoundOut();

    int Start();
    int Stop();
    int QueueBuffer(int nIndex);
    int FindDevice(WORD wFormatTag);
    static void WaveOutProc(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    CAudioManager* m_pManager;
    DWORD m_dwVolume = 0;
    std::atomic<int> m_bPlaying{0};
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[3]{};
    HWAVEOUT m_hWaveOut = nullptr;

private:
    int QueueBufferOn(HWAVEOUT hwo, int nIndex);
    void CloseAfterShortfall(HWAVEOUT hwo);

    // Non-null exactly while playback runs: the device whose buffers are in
    // circulation. Stopping claims it atomically, so a stop from the callback
    // thread and one from the user-interface thread never both act, and a late
    // callback of a closed device never touches a newer one.
    std::atomic<HWAVEOUT> m_hRunning{nullptr};
    // Keeps a start from opening a new device while a stop claimed from the
    // callback thread is still closing the previous one. Never taken by a
    // thread that then waits for the user-interface thread.
    std::mutex m_deviceMutex;
};
