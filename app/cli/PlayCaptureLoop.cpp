// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/PlayCaptureLoop.h"

#include "audio/SineSource.h"
#include "platform/waveaudio/WaveAudio.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr WORD kChannels = 2;
constexpr size_t kBufferFrames = 2048; // 42.7 ms, the program's own buffer size
constexpr int kBuffers = 6;            // on each side: a quarter of a second queued

using Clock = std::chrono::steady_clock;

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

WAVEFORMATEX LoopFormat()
{
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = kChannels;
    fmt.nSamplesPerSec = PlayCaptureLoop::kSampleRate;
    fmt.wBitsPerSample = 16;
    fmt.nBlockAlign = kChannels * sizeof(int16_t);
    fmt.nAvgBytesPerSec = PlayCaptureLoop::kSampleRate * fmt.nBlockAlign;
    return fmt;
}

std::string OpenFailure(const char* side, MMRESULT r)
{
    if (r == MMSYSERR_NODRIVER)
        return std::string("no sound server answers (PulseAudio or PipeWire; PULSE_SERVER chooses another)");
    if (r == MMSYSERR_BADDEVICEID)
        return std::string("the sound server has no default ") + side;
    return std::string("the sound server refused to open the default ") + side + " (error " + std::to_string(r) + ")";
}

// Tells the loop when the sound server goes away, for as long as it runs.
class LossListener {
  public:
    explicit LossListener(Handback& hand)
        : m_id(AddWaveLossListener([&hand] {
              {
                  std::lock_guard<std::mutex> lk(hand.mu);
                  hand.lost = true;
              }
              hand.cv.notify_all();
          }))
    {
    }
    ~LossListener() { RemoveWaveLossListener(m_id); }
    LossListener(const LossListener&) = delete;
    LossListener& operator=(const LossListener&) = delete;

  private:
    int m_id;
};

} // namespace

// The buffers and what the callbacks touch outlive Run should a device fail
// to close in time (its worker stuck on a stalled server could still hand a
// buffer back): then they are left to the process.
struct PlayCaptureLoop::Session {
    WAVEFORMATEX fmt = LoopFormat();
    Handback hand;
    Buffers out, in;
    HWAVEOUT hOut = nullptr;
    HWAVEIN hIn = nullptr;
    Clock::time_point lastCapture = Clock::now();
    bool playing = false; // the output has been handed its first buffers
};

PlayCaptureLoop::PlayCaptureLoop(Source source) : m_source(std::move(source)) {}

PlayCaptureLoop::Source PlayCaptureLoop::Tone(double frequencyHz, double levelDbfs)
{
    SineSource sine(kSampleRate);
    sine.SetFrequency(frequencyHz);
    sine.SetLevel(levelDbfs);
    return [sine](int16_t* pFrames, size_t nFrames) mutable { sine.FillStereo16(pFrames, nFrames); };
}

PlayCaptureLoop::Source PlayCaptureLoop::Once(std::vector<double> samples)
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

PlayCaptureLoop::Result PlayCaptureLoop::Run(const Sink& onFrames)
{
    m_message.clear();
    auto session = std::make_unique<Session>();
    const LossListener listener(session->hand);
    if (const Result r = Open(*session); r != Result::Done)
        return r;
    Result result = Start(*session);
    if (result == Result::Done)
        result = Pump(*session, onFrames);
    if (!Close(*session))
        session.release();
    return result;
}

PlayCaptureLoop::Result PlayCaptureLoop::Open(Session& s)
{
    MMRESULT r = waveOutOpen(&s.hOut, WAVE_MAPPER, &s.fmt, reinterpret_cast<DWORD_PTR>(&OnOutputMessage),
                             reinterpret_cast<DWORD_PTR>(&s.hand), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        m_message = OpenFailure("output", r);
        return r == MMSYSERR_NODRIVER ? Result::NoServer : Result::NoDevice;
    }
    r = waveInOpen(&s.hIn, WAVE_MAPPER, &s.fmt, reinterpret_cast<DWORD_PTR>(&OnInputMessage),
                   reinterpret_cast<DWORD_PTR>(&s.hand), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        waveOutClose(s.hOut);
        m_message = OpenFailure("input", r);
        return r == MMSYSERR_NODRIVER ? Result::NoServer : Result::NoDevice;
    }
    return Result::Done;
}

PlayCaptureLoop::Result PlayCaptureLoop::Start(Session& s)
{
    // Capture starts first; the output is handed its buffers in Pump once
    // capture runs (PlayOut).
    for (WAVEHDR& h : s.out.headers)
        waveOutPrepareHeader(s.hOut, &h, sizeof h);
    for (WAVEHDR& h : s.in.headers) {
        waveInPrepareHeader(s.hIn, &h, sizeof h);
        waveInAddBuffer(s.hIn, &h, sizeof h);
    }
    if (waveInStart(s.hIn) != MMSYSERR_NOERROR) {
        m_message = "the sound server did not start capturing from the default input";
        return Result::Stalled;
    }
    s.lastCapture = Clock::now();
    return Result::Done;
}

PlayCaptureLoop::Result PlayCaptureLoop::Pump(Session& s, const Sink& onFrames)
{
    const auto stall = std::chrono::milliseconds(kStallMs);
    for (;;) {
        std::deque<WAVEHDR*> played, captured;
        {
            std::unique_lock<std::mutex> lk(s.hand.mu);
            s.hand.cv.wait_until(lk, s.lastCapture + stall,
                                 [&] { return !s.hand.played.empty() || !s.hand.captured.empty() || s.hand.lost; });
            if (s.hand.lost) {
                m_message = "the sound server went away during the measurement";
                return Result::Stalled;
            }
            played.swap(s.hand.played);
            captured.swap(s.hand.captured);
        }
        for (WAVEHDR* h : played) {
            m_source(reinterpret_cast<int16_t*>(h->lpData), kBufferFrames);
            waveOutWrite(s.hOut, h, sizeof *h);
        }
        bool stop = false;
        for (WAVEHDR* h : captured) {
            const size_t frames = h->dwBytesRecorded / s.fmt.nBlockAlign;
            if (frames > 0)
                s.lastCapture = Clock::now();
            // What came before the output started is none of the signal's.
            const bool before = !s.playing;
            if (before && frames > 0)
                PlayOut(s);
            if (!before && !stop && frames > 0 && !onFrames(reinterpret_cast<const int16_t*>(h->lpData), frames))
                stop = true;
            waveInAddBuffer(s.hIn, h, sizeof *h);
        }
        if (stop)
            return Result::Done;
        if (Clock::now() - s.lastCapture >= stall) {
            m_message = "the default input delivered no audio for " + std::to_string(kStallMs / 1000) + " s";
            return Result::Stalled;
        }
    }
}

void PlayCaptureLoop::PlayOut(Session& s)
{
    for (WAVEHDR& h : s.out.headers) {
        m_source(reinterpret_cast<int16_t*>(h.lpData), kBufferFrames);
        waveOutWrite(s.hOut, &h, sizeof h);
    }
    s.playing = true;
}

bool PlayCaptureLoop::Close(Session& s)
{
    // Each of these gives up within a bounded time on a server that does not
    // answer; the resets hand every buffer back, so the closes find none queued.
    waveInReset(s.hIn);
    waveOutReset(s.hOut);
    for (WAVEHDR& h : s.in.headers)
        waveInUnprepareHeader(s.hIn, &h, sizeof h);
    for (WAVEHDR& h : s.out.headers)
        waveOutUnprepareHeader(s.hOut, &h, sizeof h);
    const bool inClosed = waveInClose(s.hIn) == MMSYSERR_NOERROR;
    const bool outClosed = waveOutClose(s.hOut) == MMSYSERR_NOERROR;
    return inClosed && outClosed;
}
