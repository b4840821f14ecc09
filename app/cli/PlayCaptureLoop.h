// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a signal (the test tone, a sweep, any other a source fills in) on the
// default output while it captures the default input, both in 16-bit stereo
// at 48000 Hz, through the waveform-audio services alone: no window, no
// message loop, no display. The command line's measurements (DistortionRun,
// ResponseRun) drive it from the main thread and take the captured frames as
// they come. Every wait on the sound server is bounded.
#pragma once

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
        Done,     // onFrames asked to stop
        NoServer, // no sound server answers
        NoDevice, // the server has no output or input, or refused to open it
        Stalled,  // capture stopped delivering audio, or the server went away
    };

    // Fills the next nFrames interleaved stereo frames to play (left first).
    // Called on the thread that runs Run(), in order.
    using Source = std::function<void(int16_t* pFrames, size_t nFrames)>;
    // Takes nFrames captured interleaved stereo frames (left first); false
    // ends the loop.
    using Sink = std::function<bool(const int16_t* pFrames, size_t nFrames)>;

    explicit PlayCaptureLoop(Source source);
    // The test tone: frequencyHz on both channels at levelDbfs (AES17: a
    // full-scale sine is 0 dBFS), the measurement tab's own samples
    // (SineSource, triangular dither of one step).
    static Source Tone(double frequencyHz, double levelDbfs);
    // A source that plays samples (fractions of full scale, 16-bit values)
    // on both channels once, then silence.
    static Source Once(std::vector<double> samples);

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
    Result Start(Session& s);
    Result Pump(Session& s, const Sink& onFrames);
    // Fills and queues every output buffer: the signal starts.
    void PlayOut(Session& s);
    // False when a device did not close in time (its worker may still touch
    // the session).
    static bool Close(Session& s);

    Source m_source;
    std::string m_message;
};
