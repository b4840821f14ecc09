// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/pulse/PulseStream.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The program moves audio in buffers of 2048 frames (8192 bytes of 16-bit
// stereo, 42.7 ms at 48000 Hz); above 48000 Hz its instruments take as many
// more frames as keep a buffer 42.7 ms long. The server is asked to wake us
// once per such buffer, not more often: every wake-up costs the program and
// the server. Capture arrives in pieces of one buffer. Playback asks for more
// once a buffer's worth has room, keeps about three buffers queued on the
// server (enough to ride out a late refill), and starts as soon as the first
// buffer is there, so a tone is heard within a buffer.
uint32_t ProgramBufferBytes(const WaveStreamFormat& f)
{
    const uint32_t frames = 2048 * std::max<uint32_t>(1, (f.rate + 47999) / 48000);
    return frames * f.BlockAlign();
}
// How long a stop or reset waits for the server before the stream is given
// up: closing must never hang on a stalled server.
constexpr std::chrono::milliseconds kControlTimeout{300};
// Captured audio nobody reads is dropped beyond this much.
constexpr pa_usec_t kCaptureMaxUsec = 2000 * 1000;

pa_sample_format_t PulseSampleFormat(WaveSampleKind kind)
{
    switch (kind) {
    case WaveSampleKind::S16:
        return PA_SAMPLE_S16LE;
    case WaveSampleKind::S24:
        return PA_SAMPLE_S24LE;
    case WaveSampleKind::F32:
        return PA_SAMPLE_FLOAT32LE;
    }
    return PA_SAMPLE_INVALID;
}

} // namespace

CPulseStream::CPulseStream(bool capture) : m_bCapture(capture)
{
    // Only a capture stream's reader waits on the hand-over; a playback
    // stream signals at every request and has nobody to tell.
    if (!capture)
        return;
    m_conn.OnSignal([this] {
        {
            const std::lock_guard<std::mutex> lk(m_handMu);
            ++m_nSignals;
        }
        m_handCv.notify_all();
    });
}

CPulseStream::~CPulseStream()
{
    if (m_pStream == nullptr)
        return;
    CPulseConnection::Guard lock(m_conn);
    pa_stream_set_state_callback(m_pStream, nullptr, nullptr);
    pa_stream_set_read_callback(m_pStream, nullptr, nullptr);
    pa_stream_set_write_callback(m_pStream, nullptr, nullptr);
    pa_stream_disconnect(m_pStream);
    pa_stream_unref(m_pStream);
    m_pStream = nullptr;
}

std::unique_ptr<CPulseStream> CPulseStream::Open(bool capture, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err,
                                                 bool pinned)
{
    std::unique_ptr<CPulseStream> stream(new CPulseStream(capture));
    const MMRESULT result = stream->Connect(deviceId, fmt, pinned);
    if (err != nullptr)
        *err = result;
    if (result != MMSYSERR_NOERROR)
        return nullptr;
    return stream;
}

MMRESULT CPulseStream::Connect(UINT deviceId, const WAVEFORMATEX& fmt, bool pinned)
{
    if (!m_conn.Connect())
        return MMSYSERR_NODRIVER;
    CPulseConnection::Guard lock(m_conn);

    std::string device;
    if (deviceId != WAVE_MAPPER) {
        const std::vector<PulseDeviceInfo> devices = m_conn.ListDevices(m_bCapture);
        if (deviceId >= devices.size())
            return m_conn.Failed() ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
        device = devices[deviceId].name;
    }

    const std::optional<WaveStreamFormat> format = DecodeWaveFormat(fmt);
    if (!format)
        return WAVERR_BADFORMAT;
    m_frameBytes = format->BlockAlign();
    m_bufferBytes = ProgramBufferBytes(*format);
    pa_sample_spec spec;
    spec.format = PulseSampleFormat(format->kind);
    spec.channels = 2;
    spec.rate = format->rate;
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    m_pStream = pa_stream_new(m_conn.Context(), m_bCapture ? "Capture" : "Playback", &spec, &map);
    if (m_pStream == nullptr)
        return MMSYSERR_ERROR;
    pa_stream_set_state_callback(m_pStream, &CPulseStream::OnStreamEvent, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const char* dev = device.empty() ? nullptr : device.c_str();
    int rc;
    if (m_bCapture) {
        pa_stream_set_read_callback(m_pStream, &CPulseStream::OnStreamRead, this);
        attr.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(kCaptureMaxUsec, &spec));
        attr.fragsize = m_bufferBytes;
        rc = pa_stream_connect_record(m_pStream, dev, &attr,
                                      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                                     (pinned ? PA_STREAM_DONT_MOVE : 0)));
    } else {
        pa_stream_set_write_callback(m_pStream, &CPulseStream::OnStreamRequest, this);
        attr.tlength = 3 * m_bufferBytes;
        attr.prebuf = m_bufferBytes;
        attr.minreq = m_bufferBytes;
        rc = pa_stream_connect_playback(
            m_pStream, dev, &attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (pinned ? PA_STREAM_DONT_MOVE : 0)), nullptr,
            nullptr);
    }
    if (rc < 0)
        return MMSYSERR_ERROR;
    const bool ready = m_conn.WaitUntil([this] { return pa_stream_get_state(m_pStream) == PA_STREAM_READY; },
                                        CPulseConnection::kTimeout);
    if (!ready) {
        if (m_conn.Failed())
            return MMSYSERR_NODRIVER;
        return pa_context_errno(m_conn.Context()) == PA_ERR_NOENTITY ? MMSYSERR_BADDEVICEID : MMSYSERR_ERROR;
    }

    if (!m_bCapture) {
        // A write waits for room for all of it, so that an interrupted write
        // leaves nothing half sent. That is only safe while the queue it waits
        // on can still reach the start threshold; longer writes go in pieces.
        const pa_buffer_attr* actual = pa_stream_get_buffer_attr(m_pStream);
        if (actual != nullptr && actual->tlength > actual->prebuf)
            m_wholeWriteBytes = std::min<size_t>(actual->tlength - actual->prebuf, actual->tlength / 2);
    }
    return MMSYSERR_NOERROR;
}

bool CPulseStream::StreamFailed() const
{
    return m_conn.Failed() || pa_stream_get_state(m_pStream) != PA_STREAM_READY;
}

bool CPulseStream::PullCaptured(size_t want)
{
    // Every libpulse call costs a system call (its fork check), and the server
    // may deliver in pieces of a few dozen bytes: a peek that finds nothing
    // (length 0) ends the loop, without asking for the readable size first.
    const std::lock_guard<std::mutex> lk(m_handMu);
    while (m_pending.size() < want) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_pStream, &data, &length) < 0 || length == 0)
            return false;
        if (data != nullptr)
            m_pending.insert(m_pending.end(), static_cast<const char*>(data), static_cast<const char*>(data) + length);
        else
            m_pending.insert(m_pending.end(), length, 0); // a hole in the record: silence keeps the time right
        pa_stream_drop(m_pStream);
    }
    return true;
}

void CPulseStream::DropCaptured()
{
    {
        const std::lock_guard<std::mutex> lk(m_handMu);
        m_pending.clear();
    }
    const void* data = nullptr;
    size_t length = 0;
    while (pa_stream_readable_size(m_pStream) > 0 && pa_stream_peek(m_pStream, &data, &length) == 0 && length > 0)
        pa_stream_drop(m_pStream);
}

int CPulseStream::TakePending(void* buf, size_t n)
{
    std::memcpy(buf, m_pending.data(), n);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

int CPulseStream::Read(void* buf, int bytes)
{
    if (!m_bCapture || bytes < 0)
        return -1;
    const auto want = static_cast<size_t>(bytes);
    for (;;) {
        {
            // While nothing has happened since the last look under the
            // connection's lock found the stream running, the reader only
            // waits for its bytes.
            std::unique_lock<std::mutex> lk(m_handMu);
            if (m_nChecked == m_nSignals) {
                m_readWant = want;
                m_handCv.wait(lk, [&] { return m_pending.size() >= want || m_nChecked != m_nSignals; });
                if (m_nChecked == m_nSignals)
                    return TakePending(buf, want);
            }
            m_nChecked = kNotChecked;
        }
        CPulseConnection::Guard lock(m_conn);
        for (;;) {
            const int n = ReadNow(buf, want);
            if (n != kMustWait)
                return n;
            if (m_bStarted && !m_bFlushing)
                break;
            m_conn.Wait();
        }
        // Running, and short of bytes: they are waited for as above, which
        // the next signal ends.
        const std::lock_guard<std::mutex> lk(m_handMu);
        m_readWant = want;
        m_nChecked = m_nSignals;
    }
}

int CPulseStream::ReadNow(void* buf, size_t want)
{
    if (m_bInterrupted) {
        m_bInterrupted = false;
        // What has come so far goes out now, in whole frames.
        if (m_bStarted && !m_bFlushing && !m_bLost && !StreamFailed()) {
            PullCaptured(want);
            const std::lock_guard<std::mutex> lk(m_handMu);
            return TakePending(buf, std::min(m_pending.size(), want) / m_frameBytes * m_frameBytes);
        }
        return 0;
    }
    if (m_bLost || StreamFailed())
        return -1;
    // Capture hands out audio only while started, and nothing from before a
    // reset that is still under way.
    if (m_bStarted && !m_bFlushing) {
        PullCaptured(want);
        const std::lock_guard<std::mutex> lk(m_handMu);
        if (m_pending.size() >= want)
            return TakePending(buf, want);
    }
    return kMustWait;
}

int CPulseStream::CaptureChunkBytes() const
{
    return m_bCapture ? static_cast<int>(m_bufferBytes) : 0;
}

int CPulseStream::Write(const void* buf, int bytes)
{
    if (m_bCapture || bytes < 0)
        return -1;
    CPulseConnection::Guard lock(m_conn);
    // The server takes whole frames only; a partial frame at the end waits
    // for the next write.
    const char* p = static_cast<const char*>(buf);
    auto left = static_cast<size_t>(bytes);
    std::vector<char> joined;
    if (!m_carry.empty()) {
        joined = m_carry;
        joined.insert(joined.end(), p, p + left);
        p = joined.data();
        left = joined.size();
    }
    const size_t tail = left % m_frameBytes;
    left -= tail;
    const bool whole = left <= m_wholeWriteBytes;
    const char* const start = p;
    while (left > 0) {
        if (m_bInterrupted) {
            m_bInterrupted = false;
            if (p != start)
                m_carry.clear(); // already sent with the first piece
            return 0;
        }
        if (m_bLost || StreamFailed())
            return -1;
        const size_t room = pa_stream_writable_size(m_pStream);
        if (room == static_cast<size_t>(-1))
            return -1;
        const size_t n = whole ? (room >= left ? left : 0) : std::min(room, left) / m_frameBytes * m_frameBytes;
        if (n == 0) {
            m_conn.Wait();
            continue;
        }
        if (pa_stream_write(m_pStream, p, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return -1;
        p += n;
        left -= n;
    }
    m_carry.assign(p, p + tail);
    return bytes;
}

bool CPulseStream::Cork(bool pause, std::chrono::milliseconds timeout)
{
    if (m_bLost || StreamFailed())
        return false;
    const bool ok = m_conn.WaitOperation(pa_stream_cork(m_pStream, pause ? 1 : 0, nullptr, nullptr), timeout);
    if (!ok && !StreamFailed() && timeout == kControlTimeout) {
        m_bLost = true; // the server does not answer: give the stream up
        m_conn.Signal();
    }
    return ok;
}

bool CPulseStream::Start()
{
    CPulseConnection::Guard lock(m_conn);
    m_bStarted = true;
    m_conn.Signal();
    return Cork(false, CPulseConnection::kTimeout);
}

bool CPulseStream::Stop()
{
    CPulseConnection::Guard lock(m_conn);
    m_bStarted = false;
    m_conn.Signal();
    return Cork(true, kControlTimeout);
}

bool CPulseStream::Lost()
{
    CPulseConnection::Guard lock(m_conn);
    return m_bLost || StreamFailed();
}

bool CPulseStream::Reset()
{
    CPulseConnection::Guard lock(m_conn);
    if (m_bLost || StreamFailed())
        return false;
    m_bFlushing = true;
    m_carry.clear();
    if (m_bCapture)
        DropCaptured();
    const bool ok = m_conn.WaitOperation(pa_stream_flush(m_pStream, nullptr, nullptr), kControlTimeout);
    if (!ok && !StreamFailed())
        m_bLost = true;
    // What arrived before the server confirmed the flush was recorded before
    // the reset.
    if (m_bCapture && !StreamFailed())
        DropCaptured();
    m_bFlushing = false;
    m_conn.Signal();
    return ok;
}

void CPulseStream::Interrupt()
{
    CPulseConnection::Guard lock(m_conn);
    m_bInterrupted = true;
    m_conn.Signal();
}

void CPulseStream::OnStreamEvent(pa_stream*, void* userdata)
{
    static_cast<CPulseStream*>(userdata)->m_conn.Signal();
}

void CPulseStream::OnStreamRequest(pa_stream*, size_t, void* userdata)
{
    static_cast<CPulseStream*>(userdata)->m_conn.Signal();
}

void CPulseStream::OnStreamRead(pa_stream*, size_t, void* userdata)
{
    // The server may deliver in much smaller pieces when another client asks
    // for a short latency. The pieces are taken off the server here, on the
    // mainloop's own thread, up to the size of the reader's reads: the reader
    // then makes no server calls, each of which would cost it a system call
    // and wake this thread again, and it is woken only once all it waits for
    // is there. A reader that falls behind leaves the backlog with the
    // server, whose limit still holds.
    auto* self = static_cast<CPulseStream*>(userdata);
    bool ready;
    {
        auto lock = self->m_conn.CallbackLock();
        if (!self->m_bStarted || self->m_bFlushing)
            return;
        size_t want;
        {
            const std::lock_guard<std::mutex> lk(self->m_handMu);
            want = self->m_readWant;
        }
        ready = want > 0 && self->PullCaptured(want);
    }
    if (ready)
        self->m_handCv.notify_all();
}
