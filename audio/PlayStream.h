// SPDX-License-Identifier: GPL-3.0-or-later
// A playback stream of the measurement page's own on the default output, or
// on an output the user chose by its server name, beside the tone generator
// of the control panel: stereo, 16-bit or at the resolution asked for, a few
// buffers queued, each refilled by a fill function on the device's thread
// as it comes back. The test tone (CTestTone) plays its sine through it and
// the frequency response window its sweep. Start and Stop on the
// user-interface thread.
//
// When the sound server goes away under the stream, the stream stays started:
// a watch thread of its own looks for the server about every half second and,
// once it is there, has the user-interface thread open the device again with
// the same fill function, so that the sound comes back by itself, as the
// audio manager's capture and tone do. IsServerGone says so meanwhile.
#pragma once

#include "audio/SampleFormat.h"
#include "platform/waveaudio/WaveAudio.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CPlayStream {
  public:
    // Fills nFrames interleaved stereo frames (left first).
    using Fill = std::function<void(int16_t* pFrames, int nFrames)>;
    // Fills nFrames interleaved stereo frames in the format's bytes.
    using FillBytes = std::function<void(void* pFrames, int nFrames, SampleFormat format)>;

    CPlayStream();
    ~CPlayStream();
    CPlayStream(const CPlayStream&) = delete;
    CPlayStream& operator=(const CPlayStream&) = delete;

    // Opens the default output at nRate Hz and starts playing what fill
    // gives. fill is called for every buffer before Start returns, then on
    // the device's thread until Stop. Returns the waveOutOpen result:
    // MMSYSERR_NOERROR when it plays.
    MMRESULT Start(int nRate, Fill fill);
    // The same on the output called `device` (none: the default), pinned to
    // it, in `format`. MMSYSERR_BADDEVICEID when the server lists no such
    // output. A stream on a device pulled out plays again once it is back.
    MMRESULT Start(int nRate, const std::string& device, SampleFormat format, FillBytes fill);
    // Stops and closes the stream; the queued buffers come back first, and
    // fill is not called again. Bounded even when the server is gone.
    void Stop();
    // Started and not stopped, also while the server is gone and the stream
    // waits to be opened again.
    bool IsPlaying() const { return m_bStarted; }
    // The server under the started stream went away and the stream has not
    // been opened again yet: nothing that fill gives is heard.
    bool IsServerGone() const;
    // Times the stream was opened again since Start: the frames handed out
    // before the last time are not those the server plays now.
    unsigned Reopens() const { return m_nReopens; }

    static constexpr int kBufferCount = 3;
    // Frames of a buffer up to 48000 Hz; as many more above as keep it as
    // long.
    static constexpr int kBufferFrames = 2048;

  private:
    struct Watch;

    static void CALLBACK_Out(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
    // Opens the device at m_nRate and queues every buffer, filled.
    MMRESULT Open();
    // Resets and closes the device; nothing when it is closed.
    void Close();
    // The server is there again: opens the device afresh (user-interface
    // thread, posted by the watch thread).
    void Reopen();
    void StartWatch();
    void StopWatch();

    HWAVEOUT m_hOut = nullptr;
    FillBytes m_fill;
    int m_nRate = 48000;  // Hz of the started stream
    std::string m_device; // its output's name; empty: the default
    SampleFormat m_format = SampleFormat::S16;
    int m_nFrames = kBufferFrames; // in each buffer
    bool m_bStarted = false;
    unsigned m_nReopens = 0;
    std::atomic<bool> m_bRunning{false};
    std::vector<char> m_buffers[kBufferCount];
    WAVEHDR m_headers[kBufferCount] = {};

    // Hearing that the device's server went away and finding it again;
    // shared with the loss listener, the device's and the watch thread.
    std::shared_ptr<Watch> m_pWatch;
    std::thread m_watchThread;
    int m_nLossListener = 0;
    int m_nDeviceListener = 0; // for a chosen output, whose loss is told there
    // Lets the reopening posted by the watch thread find out whether this
    // stream is still started when it runs.
    std::shared_ptr<CPlayStream*> m_pSelf;
};
