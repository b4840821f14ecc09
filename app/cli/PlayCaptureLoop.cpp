// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/PlayCaptureLoop.h"

#include "audio/SineSource.h"
#include "audio/SoundDevices.h"
#include "platform/waveaudio/WaveAudio.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr WORD kChannels = 2;
constexpr int kBuffers = 6; // on each side: a quarter of a second queued

using Clock = std::chrono::steady_clock;

// What the devices' worker threads hand to the thread that runs the loop.
struct Handback {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<WAVEHDR*> played;
    std::deque<WAVEHDR*> captured;
    bool lost = false;           // the sound server went away
    bool devicesChanged = false; // a device list changed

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
    std::array<std::vector<char>, kBuffers> data;
    std::array<WAVEHDR, kBuffers> headers{};

    explicit Buffers(size_t bytes)
    {
        for (int i = 0; i < kBuffers; ++i) {
            data[i].assign(bytes, 0);
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = static_cast<DWORD>(bytes);
        }
    }
};

// "the default input" or "the input alsa_input.usb-...".
std::string DeviceText(const char* side, const std::string& name)
{
    return name.empty() ? std::string("the default ") + side : std::string("the ") + side + " " + name;
}

std::string OpenFailure(const char* side, const std::string& name, MMRESULT r)
{
    if (r == MMSYSERR_NODRIVER)
        return std::string("no sound server answers (PulseAudio or PipeWire; PULSE_SERVER chooses another)");
    if (r == MMSYSERR_BADDEVICEID)
        return name.empty() ? std::string("the sound server has no default ") + side
                            : DeviceText(side, name) + " is gone from the sound server";
    return "the sound server refused to open " + DeviceText(side, name) + " (error " + std::to_string(r) + ")";
}

// Tells the loop when the sound server goes away, and with bDevices when a
// device list changes (a chosen device's stream is dropped as it is pulled
// out), for as long as it runs; the loop then looks at what is lost. The
// default devices need no device list: their streams are lost with the
// server.
class LossListener {
  public:
    LossListener(Handback& hand, bool bDevices)
        : m_id(AddWaveLossListener([&hand] { Wake(hand, hand.lost); })),
          m_devices(bDevices ? AddWaveDeviceListener([&hand] { Wake(hand, hand.devicesChanged); }) : 0)
    {
    }
    ~LossListener()
    {
        RemoveWaveLossListener(m_id);
        if (m_devices != 0)
            RemoveWaveDeviceListener(m_devices);
    }
    LossListener(const LossListener&) = delete;
    LossListener& operator=(const LossListener&) = delete;

  private:
    static void Wake(Handback& hand, bool& flag)
    {
        {
            std::lock_guard<std::mutex> lk(hand.mu);
            flag = true;
        }
        hand.cv.notify_all();
    }

    int m_id;
    int m_devices;
};

} // namespace

// The buffers and what the callbacks touch outlive Run should a device fail
// to close in time (its worker stuck on a stalled server could still hand a
// buffer back): then they are left to the process.
struct PlayCaptureLoop::Session {
    explicit Session(const Setup& setup)
        : fmt(MakeWaveFormat(setup.format, setup.rate, kChannels)), format(setup.format),
          frames(BufferFrames(setup.rate)), out(frames * fmt.Format.nBlockAlign), in(frames * fmt.Format.nBlockAlign)
    {
    }
    WAVEFORMATEXTENSIBLE fmt;
    SampleFormat format;
    size_t frames;              // in each buffer
    std::vector<float> decoded; // a captured buffer in 16-bit steps
    Handback hand;
    Buffers out, in;
    HWAVEOUT hOut = nullptr;
    HWAVEIN hIn = nullptr;
    Clock::time_point lastCapture = Clock::now();
    bool playing = false; // the output has been handed its first buffers
};

PlayCaptureLoop::PlayCaptureLoop(Source source) : PlayCaptureLoop(std::move(source), Setup{}) {}

PlayCaptureLoop::PlayCaptureLoop(Source source, Setup setup) : m_source(std::move(source)), m_setup(std::move(setup)) {}

size_t PlayCaptureLoop::BufferFrames(unsigned rate)
{
    return static_cast<size_t>(StreamBufferFrames(static_cast<int>(rate)));
}

PlayCaptureLoop::Source PlayCaptureLoop::Tone(double frequencyHz, double levelDbfs, unsigned rate)
{
    SineSource sine(rate);
    sine.SetFrequency(frequencyHz);
    sine.SetLevel(levelDbfs);
    return [sine](void* pFrames, size_t nFrames, SampleFormat format) mutable {
        sine.FillStereo(pFrames, nFrames, format);
    };
}

PlayCaptureLoop::Source PlayCaptureLoop::Once(std::vector<double> samples)
{
    return
        [samples = std::move(samples), next = size_t{0}](void* pFrames, size_t nFrames, SampleFormat format) mutable {
            const size_t bytes = BytesPerSample(format);
            const double step = StepIn16BitSteps(format);
            auto* p = static_cast<char*>(pFrames);
            for (size_t i = 0; i < nFrames; ++i, ++next) {
                double value = next < samples.size() ? samples[next] * 32768.0 : 0.0;
                if (step > 0)
                    value = std::round(value / step) * step;
                EncodeSample(value, format, p);
                std::memcpy(p + bytes, p, bytes);
                p += 2 * bytes;
            }
        };
}

PlayCaptureLoop::Result PlayCaptureLoop::Run(const Sink& onFrames)
{
    m_message.clear();
    auto session = std::make_unique<Session>(m_setup);
    const LossListener listener(session->hand, !m_setup.input.empty() || !m_setup.output.empty());
    if (const Result r = Open(*session); r != Result::Done)
        return r;
    Result result = Start(*session);
    if (result == Result::Done)
        result = Pump(*session, onFrames);
    if (!Close(*session))
        session.release();
    return result;
}

PlayCaptureLoop::Result PlayCaptureLoop::Resolve(bool input, const std::string& name, UINT* pId)
{
    *pId = WAVE_MAPPER;
    const char* side = input ? "input" : "output";
    const std::vector<WaveDeviceDetails> list = SoundDevices::List(input);
    const WaveDeviceDetails* device = list.empty() ? nullptr : &list.front();
    if (!name.empty()) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const WaveDeviceDetails& d) { return d.name == name; });
        if (it == list.end()) {
            m_message = "the sound server has no " + std::string(side) + " named \"" + name +
                        "\" (there are: " + SoundDevices::Names(input) + "; --list-devices lists them)";
            return Result::NoSuchDevice;
        }
        *pId = static_cast<UINT>(it - list.begin());
        device = &*it;
    }
    if (device != nullptr && !SoundDevices::Takes(*device, m_setup.format, m_setup.rate)) {
        m_message = DeviceText(side, name) + " takes no " + SampleFormatLabel(m_setup.format) + " stream at " +
                    std::to_string(m_setup.rate) + " Hz";
        return Result::BadFormat;
    }
    return Result::Done;
}

PlayCaptureLoop::Result PlayCaptureLoop::Open(Session& s)
{
    UINT outId = WAVE_MAPPER, inId = WAVE_MAPPER;
    if (const Result r = m_setup.play ? Resolve(false, m_setup.output, &outId) : Result::Done; r != Result::Done)
        return r;
    if (const Result r = Resolve(true, m_setup.input, &inId); r != Result::Done)
        return r;
    const auto failed = [&](const char* side, const std::string& name, MMRESULT r) {
        if (r == WAVERR_BADFORMAT) {
            m_message = DeviceText(side, name) + " refused a " + SampleFormatLabel(m_setup.format) + " stream at " +
                        std::to_string(m_setup.rate) + " Hz";
            return Result::BadFormat;
        }
        m_message = OpenFailure(side, name, r);
        return r == MMSYSERR_NODRIVER ? Result::NoServer : Result::NoDevice;
    };
    // A device chosen by name stays the one measured: should it go away, the
    // measurement ends rather than go on with the server's default.
    const auto flags = [](const std::string& name) {
        return CALLBACK_FUNCTION | (name.empty() ? 0 : WAVE_OPEN_PINNED);
    };
    MMRESULT r = MMSYSERR_NOERROR;
    if (m_setup.play)
        r = waveOutOpen(&s.hOut, outId, &s.fmt.Format, reinterpret_cast<DWORD_PTR>(&OnOutputMessage),
                        reinterpret_cast<DWORD_PTR>(&s.hand), flags(m_setup.output));
    if (r != MMSYSERR_NOERROR)
        return failed("output", m_setup.output, r);
    r = waveInOpen(&s.hIn, inId, &s.fmt.Format, reinterpret_cast<DWORD_PTR>(&OnInputMessage),
                   reinterpret_cast<DWORD_PTR>(&s.hand), flags(m_setup.input));
    if (r != MMSYSERR_NOERROR) {
        if (s.hOut != nullptr)
            waveOutClose(s.hOut);
        return failed("input", m_setup.input, r);
    }
    return Result::Done;
}

bool PlayCaptureLoop::ChosenDeviceGone() const
{
    return (!m_setup.input.empty() && !SoundDevices::Find(true, m_setup.input)) ||
           (!m_setup.output.empty() && !SoundDevices::Find(false, m_setup.output));
}

PlayCaptureLoop::Result PlayCaptureLoop::Lost(const std::string& what)
{
    // A chosen device that has left the server's list was pulled out; the
    // default devices have no name to look for.
    for (const bool input : {true, false}) {
        const std::string& name = input ? m_setup.input : m_setup.output;
        if (!name.empty() && !SoundDevices::Find(input, name)) {
            m_message = DeviceText(input ? "input" : "output", name) + " was disconnected during the measurement";
            return Result::Unplugged;
        }
    }
    m_message = what;
    return Result::Stalled;
}

PlayCaptureLoop::Result PlayCaptureLoop::Start(Session& s)
{
    // Capture starts first; the output is handed its buffers in Pump once
    // capture runs (PlayOut).
    for (WAVEHDR& h : s.out.headers)
        if (s.hOut != nullptr)
            waveOutPrepareHeader(s.hOut, &h, sizeof h);
    for (WAVEHDR& h : s.in.headers) {
        waveInPrepareHeader(s.hIn, &h, sizeof h);
        waveInAddBuffer(s.hIn, &h, sizeof h);
    }
    if (waveInStart(s.hIn) != MMSYSERR_NOERROR) {
        m_message = "the sound server did not start capturing from " + DeviceText("input", m_setup.input);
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
            s.hand.cv.wait_until(lk, s.lastCapture + stall, [&] {
                return !s.hand.played.empty() || !s.hand.captured.empty() || s.hand.lost || s.hand.devicesChanged;
            });
            if (s.hand.lost)
                return Lost("the sound server went away during the measurement");
            if (s.hand.devicesChanged) {
                // Another card came or went, or a chosen one was pulled out.
                s.hand.devicesChanged = false;
                lk.unlock();
                if (ChosenDeviceGone())
                    return Lost("a chosen device was pulled out");
                lk.lock();
            }
            played.swap(s.hand.played);
            captured.swap(s.hand.captured);
        }
        for (WAVEHDR* h : played) {
            m_source(h->lpData, s.frames, s.format);
            waveOutWrite(s.hOut, h, sizeof *h);
        }
        bool stop = false;
        for (WAVEHDR* h : captured) {
            const size_t frames = h->dwBytesRecorded / s.fmt.Format.nBlockAlign;
            if (frames > 0)
                s.lastCapture = Clock::now();
            // What came before the output started is none of the signal's.
            const bool before = !s.playing;
            if (before && frames > 0)
                PlayOut(s);
            if (!before && !stop && frames > 0) {
                s.decoded.resize(frames * kChannels);
                DecodeSamples(h->lpData, s.format, frames * kChannels, s.decoded.data());
                stop = !onFrames(s.decoded.data(), frames);
            }
            waveInAddBuffer(s.hIn, h, sizeof *h);
        }
        if (stop)
            return Result::Done;
        if (Clock::now() - s.lastCapture >= stall)
            return Lost(DeviceText("input", m_setup.input) + " delivered no audio for " +
                        std::to_string(kStallMs / 1000) + " s");
    }
}

void PlayCaptureLoop::PlayOut(Session& s)
{
    for (WAVEHDR& h : s.out.headers) {
        if (s.hOut == nullptr)
            break;
        m_source(h.lpData, s.frames, s.format);
        waveOutWrite(s.hOut, &h, sizeof h);
    }
    s.playing = true;
}

bool PlayCaptureLoop::Close(Session& s)
{
    // Each of these gives up within a bounded time on a server that does not
    // answer; the resets hand every buffer back, so the closes find none queued.
    waveInReset(s.hIn);
    if (s.hOut != nullptr)
        waveOutReset(s.hOut);
    for (WAVEHDR& h : s.in.headers)
        waveInUnprepareHeader(s.hIn, &h, sizeof h);
    for (WAVEHDR& h : s.out.headers)
        if (s.hOut != nullptr)
            waveOutUnprepareHeader(s.hOut, &h, sizeof h);
    const bool inClosed = waveInClose(s.hIn) == MMSYSERR_NOERROR;
    const bool outClosed = s.hOut == nullptr || waveOutClose(s.hOut) == MMSYSERR_NOERROR;
    return inClosed && outClosed;
}
