// SPDX-License-Identifier: GPL-3.0-or-later
// One open capture or playback stream on the PulseAudio server, in 16-bit
// stereo at the device's sample rate. The PulseAudio back end creates it for
// waveInOpen and waveOutOpen; the device's worker thread reads or writes it,
// other threads start, stop, reset and interrupt it. Each stream has its own
// connection, so a server that fails takes down only the streams on it.
// Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/pulse/PulseConnection.h"

#include <cstddef>
#include <memory>
#include <vector>

class CPulseStream : public IWaveStream {
  public:
    // Capture streams start paused (Start begins them), playback streams play
    // as soon as data arrives. deviceId is WAVE_MAPPER (the server's default)
    // or an index into the list the back end reports, whose first entry is the
    // default. fmt must already be checked. On failure returns null and sets
    // *err: MMSYSERR_NODRIVER when no server answers, MMSYSERR_BADDEVICEID for
    // a device that does not exist, MMSYSERR_ERROR otherwise.
    static std::unique_ptr<CPulseStream> Open(bool capture, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err);

    ~CPulseStream() override;

    // An interrupt that arrives while no Read or Write is blocked is kept, and
    // the next Read or Write returns 0 at once; so an interrupt sent just
    // before the worker calls in is never lost.
    int Read(void* buf, int bytes) override;
    // Capture is read a whole program buffer at a time, so that the worker
    // wakes once per buffer.
    int CaptureChunkBytes() const override;
    int Write(const void* buf, int bytes) override;
    bool Start() override;
    bool Stop() override;
    bool Reset() override;
    void Interrupt() override;
    bool Lost() override;

  private:
    explicit CPulseStream(bool capture);
    MMRESULT Connect(UINT deviceId, const WAVEFORMATEX& fmt);
    // Lock held for all of these.
    bool StreamFailed() const;
    void PullCaptured(size_t want);
    void DropCaptured();
    bool Cork(bool pause, std::chrono::milliseconds timeout);

    static void OnStreamEvent(pa_stream* s, void* userdata);
    static void OnStreamRequest(pa_stream* s, size_t bytes, void* userdata);
    static void OnStreamRead(pa_stream* s, size_t bytes, void* userdata);

    CPulseConnection m_conn;
    const bool m_bCapture;
    pa_stream* m_pStream = nullptr;
    // Everything below is guarded by the connection's lock.
    bool m_bStarted = false;
    bool m_bInterrupted = false;
    bool m_bFlushing = false;
    // Set when the server did not answer a stop or reset in time: the stream
    // is then given up, so that closing never waits on a stalled server.
    bool m_bLost = false;
    // Captured bytes taken from the server but not yet handed to Read, so
    // that an interrupted Read loses nothing.
    std::vector<char> m_pending;
    // Bytes a blocked Read waits for; it is woken only once they are there.
    size_t m_readWant = 0;
    // The bytes of a partial frame at the end of the last write.
    std::vector<char> m_carry;
    // Writes up to this size are handed over in one piece (see Write).
    size_t m_wholeWriteBytes = 0;
};
