// SPDX-License-Identifier: GPL-3.0-or-later
// One open capture or playback stream on the PulseAudio server, in stereo
// 16-bit or 24-bit PCM or 32-bit float, at the stream's sample rate. The PulseAudio back end creates it for
// waveInOpen and waveOutOpen; the device's worker thread reads or writes it,
// other threads start, stop, reset and interrupt it. Each stream has its own
// connection, so a server that fails takes down only the streams on it.
// Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/WaveFormat.h"
#include "platform/waveaudio/pulse/PulseConnection.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CPulseStream : public IWaveStream {
  public:
    // Capture streams start paused (Start begins them), playback streams play
    // as soon as data arrives. deviceId is WAVE_MAPPER (the server's default)
    // or an index into the list the back end reports, whose first entry is the
    // default. fmt must already be checked. On failure returns null and sets
    // *err: MMSYSERR_NODRIVER when no server answers, MMSYSERR_BADDEVICEID for
    // a device that does not exist, MMSYSERR_ERROR otherwise.
    // A pinned stream is never moved to another device: when its device
    // goes away, the server ends it, and it counts as failed.
    static std::unique_ptr<CPulseStream> Open(bool capture, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err,
                                              bool pinned = false);

    ~CPulseStream() override;

    // An interrupt that arrives while no Read or Write is blocked is kept, and
    // the next Read or Write returns 0 at once; so an interrupt sent just
    // before the worker calls in is never lost.
    int Read(void* buf, int bytes) override;
    // Capture is read a whole program buffer at a time, so that the worker
    // wakes once per buffer. While the stream runs, a Read neither takes the
    // connection's lock nor waits in the mainloop's own wait: the mainloop
    // thread gathers the bytes and wakes it once they are all there. Woken in
    // the mainloop's wait, or taking the lock at its next Read, the reader
    // would block on the lock the mainloop thread is still holding at that
    // moment, and be woken a second time, at system calls for both threads,
    // once per buffer.
    int CaptureChunkBytes() const override;
    int Write(const void* buf, int bytes) override;
    bool Start() override;
    bool Stop() override;
    bool Reset() override;
    void Interrupt() override;
    bool Lost() override;

  private:
    explicit CPulseStream(bool capture);
    MMRESULT Connect(UINT deviceId, const WAVEFORMATEX& fmt, bool pinned);
    // Lock held for all of these.
    bool StreamFailed() const;
    // What Read returns without waiting, or kMustWait.
    static constexpr int kMustWait = -2;
    int ReadNow(void* buf, size_t want);
    // Hand-over lock held: the first n bytes of m_pending.
    int TakePending(void* buf, size_t n);
    // Takes pieces off the server until m_pending holds want bytes; true
    // once it does.
    bool PullCaptured(size_t want);
    void DropCaptured();
    bool Cork(bool pause, std::chrono::milliseconds timeout);

    static void OnStreamEvent(pa_stream* s, void* userdata);
    static void OnStreamRequest(pa_stream* s, size_t bytes, void* userdata);
    static void OnStreamRead(pa_stream* s, size_t bytes, void* userdata);

    // The hand-over to Read, guarded by m_handMu, which is taken last, inside
    // the connection's lock wherever that is held (and declared before the
    // connection, whose mainloop thread may use them until it ends):
    // - m_pending: captured bytes taken from the server but not yet handed to
    //   Read, so that an interrupted Read loses nothing;
    // - m_readWant: the size of the reader's reads, up to which the mainloop
    //   thread takes bytes off the server;
    // - m_nSignals: the count of the connection's signals; every change of
    //   the stream's state (an interrupt, a start, a stop, a reset, a
    //   failure) is followed by one;
    // - m_nChecked: the count when Read last looked at that state under the
    //   connection's lock and found the stream running; while it is still
    //   the count, Read needs no more than the bytes.
    static constexpr uint64_t kNotChecked = ~uint64_t{0};
    std::mutex m_handMu;
    std::condition_variable m_handCv;
    std::vector<char> m_pending;
    size_t m_readWant = 0;
    uint64_t m_nSignals = 0;
    uint64_t m_nChecked = kNotChecked;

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
    // Set at Connect: the size of a frame, and of the program's buffer in
    // this format (read a whole one at a time, and the unit of playback's
    // queue on the server).
    size_t m_frameBytes = 4;
    uint32_t m_bufferBytes = 8192;
    // The bytes of a partial frame at the end of the last write.
    std::vector<char> m_carry;
    // Writes up to this size are handed over in one piece (see Write).
    size_t m_wholeWriteBytes = 0;
};
