// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a signal (the test tone, a sweep, any other a source fills in) on an
// output while it captures an input, both in stereo at one rate and
// resolution (the default devices, 16 bits and 48000 Hz unless the Setup
// says otherwise), through the waveform-audio services alone: no window, no
// message loop, no display. The command line's measurements (DistortionRun,
// ResponseRun) drive it from the main thread and take the captured frames as
// they come. Every wait on the sound server is bounded.
#pragma once

#include "audio/SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PlayCaptureLoop {
  public:
    static constexpr unsigned kSampleRate = 48000;
    // Capture that brings nothing for this long counts as stopped (an idle
    // PulseAudio null sink's monitor may stay silent for 2 s after opening).
    static constexpr int kStallMs = 3000;

    enum class Result {
        Done,         // onFrames asked to stop
        NoServer,     // no sound server answers
        NoDevice,     // the server has no default output or input, or refused to open one
        NoSuchDevice, // it has no output or input of the name asked for
        BadFormat,    // the device does not take the rate or resolution
        Stalled,      // capture stopped delivering audio, or the server went away
        Unplugged,    // the chosen input or output was pulled out (left the server's list)
    };

    // Where and how to play and capture: the server's names of the devices
    // (empty: the default), the rate and the resolution.
    struct Setup {
        std::string input;
        std::string output;
        unsigned rate = kSampleRate;
        SampleFormat format = SampleFormat::S16;
        // False: capture only (a log); no output is opened and the source
        // is never called.
        bool play = true;
    };

    // Fills the next nFrames interleaved stereo frames to play (left first),
    // as bytes of the format. Called on the thread that runs Run(), in order.
    using Source = std::function<void(void* pFrames, size_t nFrames, SampleFormat format)>;
    // Takes nFrames captured interleaved stereo frames (left first), in
    // 16-bit steps (SampleFormat.h: full scale +-32768, 24-bit and float
    // samples with their whole resolution); false ends the loop.
    using Sink = std::function<bool(const float* pFrames, size_t nFrames)>;

    explicit PlayCaptureLoop(Source source); // the default devices, 16 bits, 48000 Hz
    PlayCaptureLoop(Source source, Setup setup);
    // The test tone: frequencyHz on both channels at levelDbfs (AES17: a
    // full-scale sine is 0 dBFS), the measurement tab's own samples
    // (SineSource, triangular dither of one step of the resolution).
    static Source Tone(double frequencyHz, double levelDbfs, unsigned rate = kSampleRate);
    // A source that plays samples (fractions of full scale) on both channels
    // once, then silence, rounded to the resolution.
    static Source Once(std::vector<double> samples);
    // Frames in each buffer the loop moves: 2048, and as many more above
    // 48000 Hz as keep a buffer 42.7 ms long.
    static size_t BufferFrames(unsigned rate);

    // Opens the output and the input, plays and captures until onFrames
    // returns false, then stops and closes both. Capture starts first; once
    // its first buffer has come the output is handed its first samples, and
    // onFrames gets the frames from the next buffer on. Every frame held
    // back was taken before the signal was played, so the signal comes back
    // no earlier than the first frame passed on: a path's latency reads as
    // itself plus what the input had taken and not yet handed over, never
    // less. onFrames gets the frames on the calling thread, in order, without a gap. On
    // anything but Done, Message() says what went wrong.
    Result Run(const Sink& onFrames);
    const std::string& Message() const { return m_message; }

  private:
    struct Session; // the devices and what their worker threads hand back

    Result Open(Session& s);
    // The device number of a name given in the setup (WAVE_MAPPER for none),
    // or a result other than Done once m_message says why not.
    Result Resolve(bool input, const std::string& name, UINT* pId);
    // Why the capture ended without its signal: a device pulled out, else
    // what went wrong.
    Result Lost(const std::string& what);
    // A device named in the set-up has left the server's list.
    bool ChosenDeviceGone() const;
    Result Start(Session& s);
    Result Pump(Session& s, const Sink& onFrames);
    // Fills and queues every output buffer: the signal starts.
    void PlayOut(Session& s);
    // False when a device did not close in time (its worker may still touch
    // the session).
    static bool Close(Session& s);

    Source m_source;
    Setup m_setup;
    std::string m_message;
};
