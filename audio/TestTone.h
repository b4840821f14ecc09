// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement test tone: a pure sine at a level set in dBFS (AES17: a
// full-scale sine is 0 dBFS), on both channels of the default output, in a
// playback stream of its own (CPlayStream) beside the tone generator of the
// control panel. Its samples come from SineSource, with the same dither as
// the command line's tone, so both read the same loop alike.
// The measurement page switches it on and off; `soundlab --measure-distortion`
// plays it while it measures. Start and Stop on the user-interface thread;
// the level and frequency may change while it plays and are heard with the
// next buffer.
#pragma once

#include "audio/PlayStream.h"
#include "audio/SineSource.h"

#include <atomic>
#include <cstdint>
#include <string>

class CTestTone {
  public:
    CTestTone();
    ~CTestTone();
    CTestTone(const CTestTone&) = delete;
    CTestTone& operator=(const CTestTone&) = delete;

    // Opens the default output at nRate Hz (16-bit stereo) and starts the
    // tone. Returns the waveOutOpen result: MMSYSERR_NOERROR when it plays.
    MMRESULT Start(int nRate);
    // The same on the output called `device` (none: the default), in
    // `format`: 24 bits dithered at their own step, float undithered.
    MMRESULT Start(int nRate, const std::string& device, SampleFormat format);
    // Stops and closes the stream; the queued buffers come back first.
    void Stop() { m_stream.Stop(); }
    // Started and not stopped: also while its sound server is gone, after
    // which it plays again by itself.
    bool IsPlaying() const { return m_stream.IsPlaying(); }
    // Started, but its sound server went away and it is not heard until the
    // server is back.
    bool IsServerGone() const { return m_stream.IsServerGone(); }

    void SetFrequency(double dHz) { m_dFrequency = dHz; }
    double GetFrequency() const { return m_dFrequency; }
    // dBFS, at most 0 (higher values play at 0 dBFS).
    void SetLevel(double dDbfs) { m_dLevelDbfs = dDbfs; }
    double GetLevel() const { return m_dLevelDbfs; }

    // Fills nFrames interleaved stereo frames, continuing the phase and the
    // dither; the device's worker thread calls it for each buffer.
    void Fill(int16_t* pFrames, int nFrames);

    static constexpr int kBufferCount = CPlayStream::kBufferCount;
    static constexpr int kBufferFrames = CPlayStream::kBufferFrames;

  private:
    int m_nRate = 48000;
    std::atomic<double> m_dFrequency{1000.0};
    std::atomic<double> m_dLevelDbfs{-6.0};
    SineSource m_source; // the device's thread only while playing
    CPlayStream m_stream;
};
