// SPDX-License-Identifier: GPL-3.0-or-later
// The playback device: opens output device 0 in the audio manager's playback
// format, primes it with three buffers that the manager fills, and refills and
// queues each buffer again once it has been played, until the manager has
// nothing more to play. Also holds the output volume word that the control
// panel reads and sets. Created by the audio manager, which starts and stops
// it through its state and format changes. Its life cycle (claim, stops,
// callbacks, headers) follows CDeviceLife.
#pragma once

#include "devices/DeviceLife.h"
#include "devices/DeviceOwner.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>

class CSoundOut {
  public:
    explicit CSoundOut(CDeviceOwner* pManager);
    // Waits for a stop that the callback thread is still carrying out and
    // closes a device that failed to stop, so that no callback reaches this
    // object once it is gone.
    virtual ~CSoundOut();

    int Start();
    // Start without the device check's notice, for the audio manager's
    // restart once the sound server is back.
    int StartQuietly();
    int Stop();
    int FindDevice(WORD wFormatTag);
    static void WaveOutProc(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
    // True while a start is under way on the user-interface thread (whose
    // waits may serve other commands meanwhile).
    bool Starting() const { return m_life.Starting(); }

    CDeviceOwner* m_pManager; // the audio manager; not owned
    DWORD m_dwVolume = 0;
    std::atomic<int> m_bPlaying{0};
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[AUDIO_BUFFER_COUNT]{};
    HWAVEOUT m_hWaveOut = nullptr;

  private:
    int StartDevice(bool bReport);
    // Fills buffer nIndex and queues it on hwo; 0 when the manager had nothing.
    int QueueBufferOn(HWAVEOUT hwo, int nIndex);
    // The stop sequence: wait 40 ms, reset, close. 0 when the reset failed and
    // the device stays open.
    int StopDevice(HWAVEOUT hwo);

    CDeviceLife<HWAVEOUT> m_life{m_bPlaying, &CloseLeftOpen};

    static void CloseLeftOpen(HWAVEOUT hwo);
};
