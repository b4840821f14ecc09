#include "platform/waveaudio/loopback/LoopbackCard.h"

#include "platform/waveaudio/WaveBackend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How far the output may run ahead of a running capture.
constexpr size_t kCableBytes = 4 * 8192;

struct Card {
    std::mutex mu;
    std::condition_variable cv;
    LoopbackFaults faults;
    double speed = 1.0;
    std::deque<char> cable;
    int openInputs = 0;
    int openOutputs = 0;
    int runningInputs = 0;
    int outputResets = 0;
};

Card& TheCard()
{
    static Card* c = new Card; // outlives device threads at exit
    return *c;
}

// Paces a stream: each chunk may complete only when its share of time has passed.
struct Pacer {
    Clock::time_point next{};
    bool started = false;
    Clock::time_point Due(int bytes, double bytesPerSec, double speed)
    {
        const auto now = Clock::now();
        if (!started || now - next > std::chrono::milliseconds(100)) {
            next = now; // (re)start, or fallen far behind: don't burst to catch up
            started = true;
        }
        next +=
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / (bytesPerSec * speed)));
        return next;
    }
};

class LoopbackStream : public IWaveStream {
  public:
    LoopbackStream(bool input, const WAVEFORMATEX& fmt) : m_input(input), m_bytesPerSec(fmt.nAvgBytesPerSec)
    {
        Card& c = TheCard();
        std::lock_guard<std::mutex> lk(c.mu);
        (input ? c.openInputs : c.openOutputs)++;
    }
    ~LoopbackStream() override
    {
        Card& c = TheCard();
        {
            std::lock_guard<std::mutex> lk(c.mu);
            (m_input ? c.openInputs : c.openOutputs)--;
            if (m_input && m_running)
                c.runningInputs--;
        }
        c.cv.notify_all();
    }

    int Read(void* buf, int bytes) override
    {
        Card& c = TheCard();
        std::unique_lock<std::mutex> lk(c.mu);
        if (c.faults.serverGone)
            return -1;
        const auto due = m_pacer.Due(bytes, m_bytesPerSec, c.speed);
        if (c.cv.wait_until(lk, due, [&] { return m_interrupted || c.faults.serverGone; })) {
            if (c.faults.serverGone)
                return -1;
            m_interrupted = false;
            m_pacer.started = false;
            return 0;
        }
        const size_t take = std::min(static_cast<size_t>(bytes), c.cable.size());
        auto* out = static_cast<char*>(buf);
        std::copy(c.cable.begin(), c.cable.begin() + static_cast<long>(take), out);
        c.cable.erase(c.cable.begin(), c.cable.begin() + static_cast<long>(take));
        std::memset(out + take, 0, static_cast<size_t>(bytes) - take);
        lk.unlock();
        c.cv.notify_all();
        return bytes;
    }

    int Write(const void* buf, int bytes) override
    {
        Card& c = TheCard();
        std::unique_lock<std::mutex> lk(c.mu);
        for (;;) {
            if (c.faults.serverGone)
                return -1;
            if (m_interrupted) {
                m_interrupted = false;
                m_pacer.started = false;
                return 0;
            }
            if (c.runningInputs > 0) {
                // A capture consumes the cable: wait for room, it sets the pace.
                if (c.cable.size() + static_cast<size_t>(bytes) <= kCableBytes) {
                    const auto* in = static_cast<const char*>(buf);
                    c.cable.insert(c.cable.end(), in, in + bytes);
                    m_pacer.started = false;
                    return bytes;
                }
                c.cv.wait_for(lk, std::chrono::milliseconds(50));
                continue;
            }
            // Nobody listens: play into the air at the output's own pace.
            const auto due = m_pacer.Due(bytes, m_bytesPerSec, c.speed);
            if (c.cv.wait_until(lk, due, [&] { return m_interrupted || c.runningInputs > 0 || c.faults.serverGone; })) {
                if (m_interrupted || c.faults.serverGone)
                    continue;
            }
            return bytes;
        }
    }

    bool Start() override
    {
        Card& c = TheCard();
        {
            std::lock_guard<std::mutex> lk(c.mu);
            if (c.faults.inStartFails || c.faults.serverGone)
                return false;
            if (m_input && !m_running) {
                m_running = true;
                c.runningInputs++;
            }
            m_pacer.started = false;
        }
        c.cv.notify_all();
        return true;
    }

    bool Stop() override
    {
        Card& c = TheCard();
        {
            std::lock_guard<std::mutex> lk(c.mu);
            if ((m_input && c.faults.inStopFails) || c.faults.serverGone)
                return false;
            if (m_input && m_running) {
                m_running = false;
                c.runningInputs--;
            }
        }
        c.cv.notify_all();
        return true;
    }

    bool Reset() override
    {
        Card& c = TheCard();
        std::lock_guard<std::mutex> lk(c.mu);
        if (!m_input)
            ++c.outputResets;
        return !(m_input ? c.faults.inResetFails : c.faults.outResetFails) && !c.faults.serverGone;
    }

    bool Lost() override
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        return TheCard().faults.serverGone;
    }

    void Interrupt() override
    {
        Card& c = TheCard();
        {
            std::lock_guard<std::mutex> lk(c.mu);
            m_interrupted = true;
        }
        c.cv.notify_all();
    }

  private:
    bool m_input;
    double m_bytesPerSec;
    bool m_running = false;
    bool m_interrupted = false;
    Pacer m_pacer;
};

class LoopbackBackendImpl : public IWaveBackend {
  public:
    UINT InputDeviceCount() override
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        return TheCard().faults.noCaptureDevice || TheCard().faults.serverGone ? 0 : 1;
    }
    bool InputDeviceCaps(UINT id, WAVEINCAPSA* caps) override
    {
        if (id != 0)
            return false;
        std::memset(caps, 0, sizeof(*caps));
        std::strncpy(caps->szPname, "Loopback", sizeof(caps->szPname) - 1);
        caps->dwFormats = WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16;
        std::lock_guard<std::mutex> lk(TheCard().mu);
        caps->wChannels = TheCard().faults.monoCapture ? 1 : 2;
        return true;
    }
    UINT OutputDeviceCount() override
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        return TheCard().faults.noOutputDevice || TheCard().faults.serverGone ? 0 : 1;
    }
    std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override
    {
        {
            std::lock_guard<std::mutex> lk(TheCard().mu);
            const LoopbackFaults& f = TheCard().faults;
            if (f.serverGone) {
                *err = MMSYSERR_NODRIVER;
                return nullptr;
            }
            if (f.noCaptureDevice || (deviceId != WAVE_MAPPER && deviceId != 0)) {
                *err = MMSYSERR_BADDEVICEID;
                return nullptr;
            }
            if (f.inOpenFails) {
                *err = MMSYSERR_ALLOCATED;
                return nullptr;
            }
        }
        return std::make_unique<LoopbackStream>(true, fmt);
    }
    std::unique_ptr<IWaveStream> OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override
    {
        {
            std::lock_guard<std::mutex> lk(TheCard().mu);
            const LoopbackFaults& f = TheCard().faults;
            if (f.serverGone) {
                *err = MMSYSERR_NODRIVER;
                return nullptr;
            }
            if (f.noOutputDevice || (deviceId != WAVE_MAPPER && deviceId != 0)) {
                *err = MMSYSERR_BADDEVICEID;
                return nullptr;
            }
            if (f.outOpenFails) {
                *err = MMSYSERR_ALLOCATED;
                return nullptr;
            }
        }
        return std::make_unique<LoopbackStream>(false, fmt);
    }
};

} // namespace

IWaveBackend& LoopbackBackend()
{
    static LoopbackBackendImpl backend;
    return backend;
}

void LoopbackCard::SetFaults(const LoopbackFaults& faults)
{
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        TheCard().faults = faults;
    }
    TheCard().cv.notify_all();
}

LoopbackFaults LoopbackCard::Faults()
{
    std::lock_guard<std::mutex> lk(TheCard().mu);
    return TheCard().faults;
}

void LoopbackCard::SetSpeed(double factor)
{
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        TheCard().speed = factor > 0 ? factor : 1.0;
    }
    TheCard().cv.notify_all();
}

void LoopbackCard::Reset()
{
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        TheCard().faults = LoopbackFaults{};
        TheCard().speed = 1.0;
        TheCard().cable.clear();
    }
    TheCard().cv.notify_all();
}

int LoopbackCard::OpenInputs()
{
    std::lock_guard<std::mutex> lk(TheCard().mu);
    return TheCard().openInputs;
}

int LoopbackCard::OpenOutputs()
{
    std::lock_guard<std::mutex> lk(TheCard().mu);
    return TheCard().openOutputs;
}

void LoopbackCard::Use()
{
    SetWaveBackend(&LoopbackBackend());
}

int LoopbackCard::OutputResets()
{
    std::lock_guard<std::mutex> lk(TheCard().mu);
    return TheCard().outputResets;
}
