// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include "platform/waveaudio/WaveBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// How far the output may run ahead of a running capture.
constexpr size_t kCableBytes = 4 * 8192;

// What the circuit keeps of one channel from sample to sample.
struct ChannelState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // the filter's last inputs and outputs
    std::deque<double> delayLine;          // samples held back, oldest first
    uint64_t frames = 0;                   // samples of the channel passed so far
};

struct Card {
    std::mutex mu;
    std::condition_variable cv;
    LoopbackFaults faults;
    double speed = 1.0;
    std::deque<char> cable;
    LoopbackCircuit circuit;
    ChannelState channels[2];
    std::mt19937 noise{12345};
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

bool IsWire(const LoopbackCircuit& k)
{
    const LoopbackBiquad wire;
    for (int ch = 0; ch < 2; ++ch) {
        const LoopbackBiquad& f = k.filter[ch];
        if (f.b0 != wire.b0 || f.b1 != wire.b1 || f.b2 != wire.b2 || f.a1 != wire.a1 || f.a2 != wire.a2 ||
            k.delayFrames[ch] > 0)
            return false;
    }
    return k.gain == 1.0 && k.a2 == 0.0 && k.a3 == 0.0 && k.noiseRms == 0.0 && k.gapEveryFrames <= 0;
}

// Starts the circuit's filters and delays afresh. Called with the card's
// lock held.
void ResetChannels(Card& c)
{
    for (int ch = 0; ch < 2; ++ch) {
        c.channels[ch] = ChannelState{};
        c.channels[ch].delayLine.assign(static_cast<size_t>(std::max(c.circuit.delayFrames[ch], 0)), 0.0);
    }
}

// Passes the 16-bit samples of nChannels-channel frames just put into the
// cable at byte offset at through the card's circuit. Called with the
// card's lock held.
void ThroughCircuit(Card& c, size_t at, size_t bytes, int nChannels)
{
    const LoopbackCircuit& k = c.circuit;
    if (IsWire(k))
        return;
    std::normal_distribution<double> gauss(0.0, k.noiseRms > 0 ? k.noiseRms : 1.0);
    for (size_t i = at; i + 1 < at + bytes; i += 2) {
        const auto lo = static_cast<uint8_t>(c.cable[i]);
        const auto hi = static_cast<uint8_t>(c.cable[i + 1]);
        const double x = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))) / 32768.0;
        double y = k.gain * x + k.a2 * x * x + k.a3 * x * x * x;
        // Writes hold whole frames, so the channel follows from the offset.
        const int ch = nChannels == 2 ? static_cast<int>(((i - at) / 2) % 2) : 0;
        const LoopbackBiquad& f = k.filter[ch];
        ChannelState& st = c.channels[ch];
        const double filtered = f.b0 * y + f.b1 * st.x1 + f.b2 * st.x2 - f.a1 * st.y1 - f.a2 * st.y2;
        st.x2 = st.x1;
        st.x1 = y;
        st.y2 = st.y1;
        st.y1 = filtered;
        y = filtered;
        if (!st.delayLine.empty()) {
            st.delayLine.push_back(y);
            y = st.delayLine.front();
            st.delayLine.pop_front();
        }
        if (k.gapEveryFrames > 0 &&
            st.frames++ % static_cast<uint64_t>(k.gapEveryFrames) < static_cast<uint64_t>(std::max(k.gapFrames, 0)))
            y = 0;
        if (k.noiseRms > 0)
            y += gauss(c.noise);
        const long v = std::clamp(std::lround(y * 32768.0), -32768L, 32767L);
        const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
        c.cable[i] = static_cast<char>(u & 0xFF);
        c.cable[i + 1] = static_cast<char>(u >> 8);
    }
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
    LoopbackStream(bool input, const WAVEFORMATEX& fmt)
        : m_input(input), m_bytesPerSec(fmt.nAvgBytesPerSec), m_channels(fmt.nChannels)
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
        if (!PaceChunk(c, lk, bytes, [&] { return m_interrupted || c.faults.serverGone; })) {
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
                    const size_t at = c.cable.size();
                    c.cable.insert(c.cable.end(), in, in + bytes);
                    ThroughCircuit(c, at, static_cast<size_t>(bytes), m_channels);
                    m_pacer.started = false;
                    return bytes;
                }
                c.cv.wait_for(lk, std::chrono::milliseconds(50));
                continue;
            }
            // Nobody listens: play into the air at the output's own pace.
            if (!PaceChunk(c, lk, bytes, [&] { return m_interrupted || c.runningInputs > 0 || c.faults.serverGone; })) {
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
    // Waits until `bytes` of this stream have passed on the card's clock, which
    // may change speed or stop (speed 0) meanwhile: what is left of the chunk
    // then takes as long as the new clock says. False as soon as stop() holds.
    template <class Stop> bool PaceChunk(Card& c, std::unique_lock<std::mutex>& lk, int bytes, Stop stop)
    {
        double speed = c.speed;
        double cardLeft = bytes / m_bytesPerSec; // seconds on the card's clock
        Clock::time_point due{};
        if (speed > 0)
            due = m_pacer.Due(bytes, m_bytesPerSec, speed);
        else
            m_pacer.started = false;
        for (;;) {
            const auto woken = [&] { return stop() || c.speed != speed; };
            if (speed > 0) {
                if (!c.cv.wait_until(lk, due, woken))
                    return true;
            } else {
                c.cv.wait(lk, woken);
            }
            if (stop())
                return false;
            const auto now = Clock::now();
            if (speed > 0)
                cardLeft = std::max(0.0, std::chrono::duration<double>(due - now).count() * speed);
            speed = c.speed;
            m_pacer.started = speed > 0;
            if (speed > 0) {
                due =
                    now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cardLeft / speed));
                m_pacer.next = due;
            }
        }
    }

    double m_bytesPerSec;
    int m_channels;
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
    bool DeviceDetails(bool input, UINT id, WaveDeviceDetails* details) override
    {
        if (id != 0)
            return false;
        std::lock_guard<std::mutex> lk(TheCard().mu);
        details->name = input ? "loopback.capture" : "loopback.playback";
        details->description = "Loopback";
        details->channels = input && TheCard().faults.monoCapture ? 1 : 2;
        details->nativeRate = 48000;
        details->nativeSamples = WAVE_SAMPLES_S16;
        details->sampleKinds = WAVE_SAMPLES_S16;
        details->rates = {11025, 22050, 44100, 48000};
        return true;
    }
    UINT OutputDeviceCount() override
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        return TheCard().faults.noOutputDevice || TheCard().faults.serverGone ? 0 : 1;
    }
    std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) override
    {
        if (const auto f = DecodeWaveFormat(fmt); !f || f->kind != WaveSampleKind::S16) {
            *err = WAVERR_BADFORMAT; // the cable carries 16-bit samples
            return nullptr;
        }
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
        if (const auto f = DecodeWaveFormat(fmt); !f || f->kind != WaveSampleKind::S16) {
            *err = WAVERR_BADFORMAT; // the cable carries 16-bit samples
            return nullptr;
        }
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

void LoopbackCard::SetCircuit(const LoopbackCircuit& circuit)
{
    std::lock_guard<std::mutex> lk(TheCard().mu);
    TheCard().circuit = circuit;
    ResetChannels(TheCard());
}

void LoopbackCard::SetSpeed(double factor)
{
    {
        std::lock_guard<std::mutex> lk(TheCard().mu);
        TheCard().speed = factor >= 0 ? factor : 1.0;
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
        TheCard().circuit = LoopbackCircuit{};
        ResetChannels(TheCard());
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
