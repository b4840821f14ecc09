// The playback device: opens output device 0 in the audio manager's playback
// format, primes it with three buffers that the manager fills, and refills and
// queues each buffer again once it has been played, until the manager has
// nothing more to play. Also holds the output volume word that the control
// panel reads and sets. Created by the audio manager, which starts and stops
// it through its state and format changes.
#pragma once

#include "audio/AudioTypes.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <mutex>

class CAudioManager;

class CSoundOut {
  public:
    explicit CSoundOut(CAudioManager* pManager);
    // Waits for a stop that the callback thread is still carrying out and
    // closes a device that failed to stop, so that no callback reaches this
    // object once it is gone.
    virtual ~CSoundOut();

    int Start();
    // Start without the device check's message box, for the audio manager's
    // restart once the sound server is back.
    int StartQuietly();
    int Stop();
    int FindDevice(WORD wFormatTag);
    static void WaveOutProc(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    CAudioManager* m_pManager;
    DWORD m_dwVolume = 0;
    std::atomic<int> m_bPlaying{0};
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[AUDIO_BUFFER_COUNT]{};
    HWAVEOUT m_hWaveOut = nullptr;

  private:
    int StartDevice(bool bReport);
    // Fills buffer nIndex and queues it on hwo; 0 when the manager had nothing.
    int QueueBufferOn(HWAVEOUT hwo, int nIndex);
    // Stops the running device, or only hwo when given; 0 when another stop
    // got there first or nothing runs.
    int ClaimAndStop(HWAVEOUT hOnly);
    // The stop sequence: wait 40 ms, reset, close. 0 when the reset failed and
    // the device stays open.
    int StopDevice(HWAVEOUT hwo);
    void CloseLeftOpen();

    // Non-null exactly while playback runs: the device whose buffers are in
    // circulation. Stopping claims it atomically, so a stop from the callback
    // thread and one from the user-interface thread never both act, and a late
    // callback of a closed device never touches a newer one.
    std::atomic<HWAVEOUT> m_hRunning{nullptr};
    // Stops under way (on either thread) and callbacks under way. A start
    // waits until no stop is closing a device, the destructor until neither
    // runs; both waits keep serving sent messages and hold no lock.
    std::atomic<int> m_nStopping{0};
    std::atomic<int> m_nInCallback{0};
    // Set while Start runs on the user-interface thread, whose waits (the
    // message box, the first fills) may serve a command that starts again.
    bool m_bStarting = false;
    // Stops under way on the user-interface thread itself; a start served
    // from inside one of their waits does nothing.
    int m_nUiStops = 0;
    // The device the headers are prepared for; the close message of an older
    // device leaves them alone. Held only for these few steps.
    std::mutex m_hdrMutex;
    HWAVEOUT m_hHeaderOwner = nullptr;
    // A device whose reset failed and which so stayed open.
    std::atomic<HWAVEOUT> m_hLeftOpen{nullptr};
};
