// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackStream.h"

#include <algorithm>
#include <cstring>

namespace {

// How far the output may run ahead of a running capture, in bytes of the
// output's own stream.
constexpr size_t kCableBytes = 4 * 8192;

} // namespace

LoopbackStream::Clock::time_point LoopbackStream::Pacer::Due(int bytes, double bytesPerSec, double speed)
{
    const auto now = Clock::now();
    if (!started || now - next > std::chrono::milliseconds(100)) {
        next = now; // (re)start, or fallen far behind: don't burst to catch up
        started = true;
    }
    // Adding to next rather than to now keeps late wake-ups from piling up. At 192000 bytes a
    // second, 1920 bytes last 10 ms at speed 1.0 and 1 ms at 10.0; speed must be above 0.
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / (bytesPerSec * speed)));
    return next;
}

// The unplug count is looked up by m_device, not by device, which has been moved from by then;
// m_device must therefore stay declared before m_unplugsAtOpen.
LoopbackStream::LoopbackStream(bool input, const WaveStreamFormat& format, std::string device, std::string cable)
    : m_card(LoopbackState::The()), m_input(input), m_format(format), m_device(std::move(device)),
      m_cable(std::move(cable)), m_unplugsAtOpen(m_card.Unplugs(m_device)),
      // The rate and block the stream really has, whatever the record claims.
      m_bytesPerSec(static_cast<double>(format.rate) * format.BlockAlign())
{
    (m_input ? m_card.openInputs : m_card.openOutputs)++;
}

LoopbackStream::~LoopbackStream()
{
    {
        std::lock_guard<std::mutex> lk(m_card.mu);
        (m_input ? m_card.openInputs : m_card.openOutputs)--;
        // Covers a capture destroyed without a successful Stop: a reader left behind would keep
        // the output waiting for room that nobody makes.
        m_card.RemoveReader(this);
    }
    m_card.cv.notify_all();
}

bool LoopbackStream::Dead() const
{
    return m_card.faults.serverGone || m_card.Unplugs(m_device) != m_unplugsAtOpen;
}

LoopbackCable* LoopbackStream::Cable()
{
    return m_cable.empty() ? nullptr : &m_card.CableOf(m_cable);
}

template <class Until> bool LoopbackStream::PaceChunk(std::unique_lock<std::mutex>& lk, int bytes, Until stop)
{
    double speed = m_card.speed;
    double cardLeft = bytes / m_bytesPerSec; // seconds on the card's clock
    Clock::time_point due{};
    if (speed > 0)
        due = m_pacer.Due(bytes, m_bytesPerSec, speed);
    else
        m_pacer.started = false;
    for (;;) {
        // Tested before the first sleep as well, so a stop condition that already holds ends the
        // wait at once. A speed change has to wake it because the deadline moves.
        const auto woken = [&] { return stop() || m_card.speed != speed; };
        if (speed > 0) {
            // False here means the deadline passed with no stop and no speed change: the chunk is
            // done.
            if (!m_card.cv.wait_until(lk, due, woken))
                return true;
        } else {
            m_card.cv.wait(lk, woken);
        }
        if (stop())
            return false;
        const auto now = Clock::now();
        // Turns what is left into card time at the old speed; below it becomes real time at the
        // new one. A 100 ms chunk that goes from speed 1.0 to 2.0 after 40 ms has 60 ms left and
        // ends 30 ms later. While the clock stands still, cardLeft keeps its value.
        if (speed > 0)
            cardLeft = std::max(0.0, std::chrono::duration<double>(due - now).count() * speed);
        speed = m_card.speed;
        m_pacer.started = speed > 0;
        if (speed > 0) {
            due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cardLeft / speed));
            m_pacer.next = due;
        }
    }
}

int LoopbackStream::Read(void* buf, int bytes)
{
    std::unique_lock<std::mutex> lk(m_card.mu);
    if (Dead())
        return -1;
    if (!PaceChunk(lk, bytes, [&] { return m_interrupted || Dead(); })) {
        if (Dead())
            return -1;
        m_interrupted = false;
        m_pacer.started = false;
        return 0;
    }
    Fill(static_cast<char*>(buf), static_cast<size_t>(bytes));
    lk.unlock();
    // A writer may be waiting for the room this read has made in the cable.
    m_card.cv.notify_all();
    return bytes;
}

void LoopbackStream::Fill(char* out, size_t bytes)
{
    if (m_pending.size() < bytes) {
        const size_t block = m_format.BlockAlign();
        // Rounds up to whole frames: with 4-byte frames and nothing pending, a 10-byte read takes
        // 3 frames and leaves 2 bytes, which the next read hands out first.
        const size_t frames = (bytes - m_pending.size() + block - 1) / block;
        const size_t at = m_pending.size();
        m_pending.resize(at + frames * block);
        if (LoopbackCable* cable = Cable())
            cable->Take(m_pending.data() + at, frames, m_format);
        else
            std::memset(m_pending.data() + at, 0, frames * block);
    }
    std::memcpy(out, m_pending.data(), bytes);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(bytes));
}

int LoopbackStream::Write(const void* buf, int bytes)
{
    const auto* in = static_cast<const char*>(buf);
    const size_t block = m_format.BlockAlign();
    std::unique_lock<std::mutex> lk(m_card.mu);
    for (;;) {
        if (Dead())
            return -1;
        if (m_interrupted) {
            m_interrupted = false;
            m_pacer.started = false;
            return 0;
        }
        LoopbackCable& cable = m_card.CableOf(m_cable);
        if (m_card.Heard(m_cable)) {
            // A capture consumes the cable: wait for room, it sets the pace.
            const size_t frames = (m_pending.size() + static_cast<size_t>(bytes)) / block;
            // Room is counted in the output's own frame size: at 4 bytes a frame the limit is 8192
            // frames. The chunk goes in whole or waits.
            if ((cable.Frames() + frames) * block <= kCableBytes) {
                Play(in, static_cast<size_t>(bytes), true);
                // The capture set the pace, so the output's own schedule starts afresh if it is
                // needed again.
                m_pacer.started = false;
                return bytes;
            }
            m_card.cv.wait_for(lk, std::chrono::milliseconds(50));
            continue;
        }
        // Nobody listens: play into the air at the output's own pace.
        if (!PaceChunk(lk, bytes, [&] { return m_interrupted || m_card.Heard(m_cable) || Dead(); })) {
            if (m_interrupted || Dead())
                continue;
        }
        Play(in, static_cast<size_t>(bytes), false);
        return bytes;
    }
}

void LoopbackStream::Play(const char* in, size_t bytes, bool toCable)
{
    // Bytes left from the last call come first, so a frame cut between two writes is joined again.
    // The unfinished rest is kept even when the frames go into the air, or later samples would be
    // read out of step.
    m_pending.insert(m_pending.end(), in, in + bytes);
    const size_t block = m_format.BlockAlign();
    const size_t frames = m_pending.size() / block;
    if (toCable)
        m_card.CableOf(m_cable).Put(m_pending.data(), frames, m_format, m_card.circuit, m_card.noise);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(frames * block));
}

bool LoopbackStream::Start()
{
    {
        std::lock_guard<std::mutex> lk(m_card.mu);
        if (m_card.faults.inStartFails || Dead())
            return false;
        // m_running keeps a second Start from adding the reader twice. A capture wired to nothing
        // adds none, as it has no output to pace.
        if (m_input && !m_running) {
            m_running = true;
            if (!m_cable.empty())
                m_card.AddReader(this, m_cable, m_device, m_unplugsAtOpen);
        }
        m_pacer.started = false;
    }
    m_card.cv.notify_all();
    return true;
}

bool LoopbackStream::Stop()
{
    {
        std::lock_guard<std::mutex> lk(m_card.mu);
        if ((m_input && m_card.faults.inStopFails) || Dead())
            return false;
        if (m_input && m_running) {
            m_running = false;
            m_card.RemoveReader(this);
        }
    }
    // An output waiting for room wakes to find the cable no longer heard by this capture and can
    // go on at its own pace.
    m_card.cv.notify_all();
    return true;
}

bool LoopbackStream::Reset()
{
    std::lock_guard<std::mutex> lk(m_card.mu);
    if (!m_input)
        ++m_card.outputResets;
    return !(m_input ? m_card.faults.inResetFails : m_card.faults.outResetFails) && !Dead();
}

bool LoopbackStream::Lost()
{
    std::lock_guard<std::mutex> lk(m_card.mu);
    return Dead();
}

void LoopbackStream::Interrupt()
{
    {
        std::lock_guard<std::mutex> lk(m_card.mu);
        // Stays set until a Read or Write uses it up by returning 0, so an interrupt that falls
        // between two calls ends the next one. On a dead stream the call gives -1 instead.
        m_interrupted = true;
    }
    m_card.cv.notify_all();
}
