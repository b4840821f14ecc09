// SPDX-License-Identifier: GPL-3.0-or-later
// A capture stream of the instruments' own on a device the user chose,
// beside the audio manager's capture of the default device: stereo at the
// rate and resolution asked for, a few buffers queued and each queued again
// as it comes back. Every buffer goes to the user-interface thread as
// floats in 16-bit steps (audio/SampleFormat.h). The stream is pinned to the
// device: when the device goes, the stream goes quiet rather than move to
// another one, and its owner hears of it from the device list. Start and
// Stop on the user-interface thread.
#pragma once

#include "audio/SampleFormat.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCaptureStream {
  public:
    // nFrames interleaved stereo frames in 16-bit steps, on the
    // user-interface thread; valid during the call only.
    using Deliver = std::function<void(const float* pFrames, int nFrames)>;

    CCaptureStream();
    ~CCaptureStream();
    CCaptureStream(const CCaptureStream&) = delete;
    CCaptureStream& operator=(const CCaptureStream&) = delete;

    // Opens input device nDevice at nRate Hz in `format` and starts; deliver
    // gets every buffer from then until Stop. Returns the waveInOpen result:
    // MMSYSERR_NOERROR when it captures. A stream open already is stopped
    // first.
    MMRESULT Start(UINT nDevice, int nRate, SampleFormat format, Deliver deliver);
    // Stops and closes the stream; nothing more is delivered, not even what
    // is on its way. Bounded even when the server or the device is gone.
    void Stop();
    bool IsOpen() const { return m_hIn != nullptr; }

    // Frames in each buffer: 2048 up to 48000 Hz and as many more above as
    // keep a buffer as long (42.7 ms).
    static int BufferFrames(int nRate);
    static constexpr int kBufferCount = 4;

  private:
    // What the device's thread hands to the user-interface thread; it
    // outlives the stream for what is posted after Stop.
    struct Shared {
        Deliver deliver;  // user-interface thread only
        bool live = true; // user-interface thread only
    };

    static void CALLBACK_In(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    HWAVEIN m_hIn = nullptr;
    SampleFormat m_format = SampleFormat::S16;
    std::atomic<bool> m_bRunning{false};
    std::vector<std::vector<char>> m_buffers;
    WAVEHDR m_headers[kBufferCount] = {};
    std::shared_ptr<Shared> m_shared;
};
