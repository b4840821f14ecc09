// SPDX-License-Identifier: GPL-3.0-or-later
// The capture device: opens the sound card's input in the audio manager's
// capture format, keeps the manager's three capture buffers circulating,
// hands every full buffer to the manager and queues it again. The audio
// manager creates it and starts and stops it through its state and format
// changes, always on the user-interface thread. Its life cycle (claim, stops,
// callbacks, headers) follows CDeviceLife.
#pragma once

#include "devices/DeviceLife.h"
#include "devices/DeviceOwner.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>

class CRecordIn {
  public:
    explicit CRecordIn(CDeviceOwner* pManager);
    // Stops and closes a device still open (one that failed to stop among
    // them), so that no callback reaches this object once it is gone.
    virtual ~CRecordIn();

    int Start();
    // Start without the notice, for the audio manager's restart once the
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
    // How many times capture was started: its buffers follow on from one
    // another only within one start.
    unsigned Starts() const { return m_nStarts.load(); }

    CDeviceOwner* m_pManager; // the audio manager; not owned
    std::atomic<int> m_bRecording{0};
    HWAVEIN m_hWaveIn = nullptr;
    WAVEFORMATEX m_wfx{};
    WAVEHDR m_waveHdr[AUDIO_BUFFER_COUNT]{};

  private:
    int StartDevice(bool bReport);
    // The stop sequence on the claimed device: wait 20 ms, stop, wait 100 ms,
    // reset, close. 0 when the device would not stop and stays open.
    int StopDevice(HWAVEIN hwi);

    CDeviceLife<HWAVEIN> m_life{m_bRecording, &CloseLeftOpen};
    std::atomic<bool> m_bNoDevice{false};
    std::atomic<unsigned> m_nStarts{0};

    static void CloseLeftOpen(HWAVEIN hwi);
};
