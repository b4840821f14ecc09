// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ToneLoop.h"

#include "platform/waveaudio/WaveAudio.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

// Plays a stereo 16-bit signal on the default output while capturing the default input, until the
// caller's function returns false or the sound server fails. A source function fills interleaved
// frames: the dithered sine, the sample list given to Once, or one passed in. Run queues buffers
// on both devices; their callbacks only move finished headers into a Handback under its mutex, and
// the thread in Run refills or reads them and queues them again. So the source and the caller's
// function run on that one thread.
constexpr WORD kChannels = 2;
constexpr size_t kBufferFrames = 2048; // 42.7 ms, the program's own buffer size
constexpr int kBuffers = 6;            // on each side: a quarter of a second queued

// What the devices' worker threads hand to the thread that runs the loop.
struct Handback {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<WAVEHDR*> played;
    std::deque<WAVEHDR*> captured;
    bool lost = false;

    void Push(std::deque<WAVEHDR*>& queue, DWORD_PTR header)
    {
        {
            std::lock_guard<std::mutex> lk(mu);
            queue.push_back(reinterpret_cast<WAVEHDR*>(header));
        }
        cv.notify_all();
    }
};

void OnOutputMessage(HWAVEOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    // dwInstance is the Handback that Run passed when it opened the device. Open and close
    // messages arrive here too but bring no header, so only WOM_DONE is queued.
    auto* h = reinterpret_cast<Handback*>(dwInstance);
    if (uMsg == WOM_DONE)
        h->Push(h->played, dwParam1);
}

void OnInputMessage(HWAVEIN, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* h = reinterpret_cast<Handback*>(dwInstance);
    if (uMsg == WIM_DATA)
        h->Push(h->captured, dwParam1);
}

// Each header points into its own vector in data, so a copy of this struct would still point at
// the original's samples. A buffer holds 2048 * 2 samples, 8192 bytes.
struct Buffers {
    std::array<std::vector<int16_t>, kBuffers> data;
    std::array<WAVEHDR, kBuffers> headers{};

    Buffers()
    {
        for (int i = 0; i < kBuffers; ++i) {
            data[i].assign(kBufferFrames * kChannels, 0);
            headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
            headers[i].dwBufferLength = static_cast<DWORD>(kBufferFrames * kChannels * sizeof(int16_t));
        }
    }
};

std::string OpenFailure(const char* side, MMRESULT r)
{
    if (r == MMSYSERR_NODRIVER)
        return std::string("no sound server answers (PulseAudio or PipeWire; PULSE_SERVER chooses another)");
    if (r == MMSYSERR_BADDEVICEID)
        return std::string("the sound server has no default ") + side;
    return std::string("the sound server refused to open the default ") + side + " (error " + std::to_string(r) + ")";
}

} // namespace

ToneLoop::ToneLoop(Source source) : m_source(std::move(source)) {}

ToneLoop::ToneLoop(double frequencyHz, double levelDbfs)
{
    struct Sine {
        double amplitude; // peak, in 16-bit steps
        double phaseStep; // radians per frame
        uint64_t frame;   // frames generated so far; the phase comes from it, so it never drifts
        uint32_t noise;   // dither generator state
    };
    // A level of -20 dBFS gives 0.1 * 32767 = 3276.7 steps of peak. The state lives in the source,
    // so phase and dither carry on from one buffer to the next.
    m_source = [s = Sine{std::pow(10.0, levelDbfs / 20.0) * 32767.0, 2 * std::numbers::pi * frequencyHz / kSampleRate,
                         0, 1}](int16_t* pFrames, size_t nFrames) mutable {
        for (size_t i = 0; i < nFrames; ++i, ++s.frame) {
            // The phase from the frame count, reduced to whole cycles exactly
            // enough for hours of tone.
            const double phase = std::fmod(static_cast<double>(s.frame) * s.phaseStep, 2 * std::numbers::pi);
            // Triangular dither of one step (two uniform draws) keeps the
            // rounding error from turning into harmonics of the tone.
            auto uniform = [&s] {
                // Unsigned arithmetic wraps modulo 2^32; the top 24 bits divided by 2^24 then give
                // a value from 0 up to, but not including, 1.
                s.noise = s.noise * 1664525u + 1013904223u;
                return static_cast<double>(s.noise >> 8) / 16777216.0;
            };
            const double value = s.amplitude * std::sin(phase) + uniform() - uniform();
            // At 0 dBFS the dither can push a peak past 32767; without the clamp the cast to
            // int16_t would turn it into a large negative sample.
            const auto sample = static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
            pFrames[2 * i] = sample;
            pFrames[2 * i + 1] = sample;
        }
    };
}

// Gives the samples one time, then silence for as long as it is asked, as next keeps counting past
// the end. Full scale is 32768 here: 0.5 becomes 16384, -1.0 becomes -32768 and 1.0 is clamped to
// 32767.
ToneLoop::Source ToneLoop::Once(std::vector<double> samples)
{
    return [samples = std::move(samples), next = size_t{0}](int16_t* pFrames, size_t nFrames) mutable {
        for (size_t i = 0; i < nFrames; ++i, ++next) {
            const double value = next < samples.size() ? samples[next] * 32768.0 : 0.0;
            const auto sample = static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
            pFrames[2 * i] = sample;
            pFrames[2 * i + 1] = sample;
        }
    };
}

ToneLoop::Result ToneLoop::Run(const std::function<bool(const int16_t* pFrames, size_t nFrames)>& onFrames)
{
    m_message.clear();
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = kChannels;
    fmt.nSamplesPerSec = kSampleRate;
    fmt.wBitsPerSample = 16;
    fmt.nBlockAlign = kChannels * sizeof(int16_t);
    fmt.nAvgBytesPerSec = kSampleRate * fmt.nBlockAlign;

    // The buffers and what the callbacks touch outlive this call should a
    // device fail to close in time (its worker stuck on a stalled server
    // could still hand a buffer back): then they are left to the process.
    struct Session {
        Handback hand;
        Buffers out, in;
    };
    auto session = std::make_unique<Session>();
    Handback& hand = session->hand;
    Buffers& out = session->out;
    Buffers& in = session->in;
    const int lossListener = AddWaveLossListener([&hand] {
        {
            std::lock_guard<std::mutex> lk(hand.mu);
            hand.lost = true;
        }
        hand.cv.notify_all();
    });
    // Declared after session and so destroyed before it: on every return the listener is removed
    // before the Handback it refers to can be freed.
    struct ListenerGuard {
        int id;
        ~ListenerGuard() { RemoveWaveLossListener(id); }
    } listenerGuard{lossListener};

    HWAVEOUT hOut = nullptr;
    MMRESULT r = waveOutOpen(&hOut, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnOutputMessage),
                             reinterpret_cast<DWORD_PTR>(&hand), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        m_message = OpenFailure("output", r);
        return r == MMSYSERR_NODRIVER ? Result::NoServer : Result::NoDevice;
    }
    HWAVEIN hIn = nullptr;
    r = waveInOpen(&hIn, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnInputMessage),
                   reinterpret_cast<DWORD_PTR>(&hand), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        waveOutClose(hOut);
        m_message = OpenFailure("input", r);
        return r == MMSYSERR_NODRIVER ? Result::NoServer : Result::NoDevice;
    }

    // The source is called six times, for 12288 frames, before capture starts, so the output
    // already has a queue when the first input arrives.
    for (WAVEHDR& h : out.headers) {
        waveOutPrepareHeader(hOut, &h, sizeof h);
        m_source(reinterpret_cast<int16_t*>(h.lpData), kBufferFrames);
        waveOutWrite(hOut, &h, sizeof h);
    }
    for (WAVEHDR& h : in.headers) {
        waveInPrepareHeader(hIn, &h, sizeof h);
        waveInAddBuffer(hIn, &h, sizeof h);
    }
    Result result = Result::Done;
    if (waveInStart(hIn) != MMSYSERR_NOERROR) {
        m_message = "the sound server did not start capturing from the default input";
        result = Result::Stalled;
    }

    using Clock = std::chrono::steady_clock;
    auto lastCapture = Clock::now();
    // A failed start skips the loop but still goes through the resets and closes below.
    bool stop = result != Result::Done;
    while (!stop) {
        std::deque<WAVEHDR*> played, captured;
        bool lost;
        {
            std::unique_lock<std::mutex> lk(hand.mu);
            // The deadline counts from the last captured audio, not from this wait, so finished
            // output buffers that wake the loop do not extend it.
            hand.cv.wait_until(lk, lastCapture + std::chrono::milliseconds(kStallMs),
                               [&] { return !hand.played.empty() || !hand.captured.empty() || hand.lost; });
            // Swapping takes both queues whole, so the mutex is free while the source and onFrames
            // run and the callbacks are not held up.
            played.swap(hand.played);
            captured.swap(hand.captured);
            lost = hand.lost;
        }
        if (lost) {
            m_message = "the sound server went away during the measurement";
            result = Result::Stalled;
            break;
        }
        for (WAVEHDR* h : played) {
            m_source(reinterpret_cast<int16_t*>(h->lpData), kBufferFrames);
            waveOutWrite(hOut, h, sizeof *h);
        }
        for (WAVEHDR* h : captured) {
            const size_t frames = h->dwBytesRecorded / fmt.nBlockAlign;
            if (frames > 0)
                lastCapture = Clock::now();
            // Once onFrames returns false, captured buffers left in this batch are queued again
            // but no longer passed on.
            if (!stop && frames > 0 && !onFrames(reinterpret_cast<const int16_t*>(h->lpData), frames))
                stop = true;
            waveInAddBuffer(hIn, h, sizeof *h);
        }
        if (!stop && Clock::now() - lastCapture >= std::chrono::milliseconds(kStallMs)) {
            m_message = "the default input delivered no audio for " + std::to_string(kStallMs / 1000) + " s";
            result = Result::Stalled;
            break;
        }
    }

    // Each of these gives up within a bounded time on a server that does not
    // answer; the resets hand every buffer back, so the closes find none queued.
    waveInReset(hIn);
    waveOutReset(hOut);
    for (WAVEHDR& h : in.headers)
        waveInUnprepareHeader(hIn, &h, sizeof h);
    for (WAVEHDR& h : out.headers)
        waveOutUnprepareHeader(hOut, &h, sizeof h);
    // The input's result is kept first so that both closes run whatever either returns. If one
    // fails, release leaves the session allocated for a worker that may still use it.
    const bool closed = waveInClose(hIn) == MMSYSERR_NOERROR;
    if (waveOutClose(hOut) != MMSYSERR_NOERROR || !closed)
        session.release();
    return result;
}
