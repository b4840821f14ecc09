// SPDX-License-Identifier: GPL-3.0-or-later
// A playback stream of the measurement page's own on the default output,
// beside the tone generator of the control panel: 16-bit stereo, a few
// buffers queued, each refilled by a fill function on the device's thread
// as it comes back. The test tone (CTestTone) plays its sine through it and
// the frequency response window its sweep. Start and Stop on one thread
// (the caller's).
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class CPlayStream {
  public:
    // Fills nFrames interleaved stereo frames (left first).
    using Fill = std::function<void(int16_t* pFrames, int nFrames)>;

    CPlayStream();
    ~CPlayStream();
    CPlayStream(const CPlayStream&) = delete;
    CPlayStream& operator=(const CPlayStream&) = delete;

    // Opens the default output at nRate Hz and starts playing what fill
    // gives. fill is called for every buffer before Start returns, then on
    // the device's thread until Stop. Returns the waveOutOpen result:
    // MMSYSERR_NOERROR when it plays.
    MMRESULT Start(int nRate, Fill fill);
    // Stops and closes the stream; the queued buffers come back first, and
    // fill is not called again.
    void Stop();
    bool IsPlaying() const { return m_hOut != nullptr; }

    static constexpr int kBufferCount = 3;
    static constexpr int kBufferFrames = 2048;

  private:
    static void CALLBACK_Out(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    HWAVEOUT m_hOut = nullptr;
    Fill m_fill;
    std::atomic<bool> m_bRunning{false};
    std::vector<int16_t> m_buffers[kBufferCount];
    WAVEHDR m_headers[kBufferCount] = {};
};
