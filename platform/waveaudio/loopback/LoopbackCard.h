// SPDX-License-Identifier: GPL-3.0-or-later
// A sound card inside the process, for tests and benchmarks: what is played
// comes back as capture. Tests set it up here; the waveform-audio services
// reach it as their back end (LoopbackCard::Use). Each output device has a
// cable; a capture device wired to it takes what the output has played, at
// full precision, on its own clock (which tests may run faster than real
// time), or silence when the output has nothing; while capture runs, the
// output can get at most a few buffers ahead of it, so the captured stream
// carries the played samples unchanged. Samples pass frame for frame: a
// capture at another rate than the output hears the tone shifted by the
// ratio (tests open both sides at one rate). The card can be told to fail in
// the ways a real one does, and its devices can be unplugged.
#pragma once

#include "platform/waveaudio/WaveBackend.h"

#include <string>
#include <vector>

struct LoopbackFaults {
    bool noCaptureDevice = false; // waveInGetNumDevs reports none
    bool noOutputDevice = false;  // waveOutGetNumDevs reports none, output opens fail
    bool inOpenFails = false;
    bool outOpenFails = false;
    bool inStartFails = false;
    bool inStopFails = false;
    bool inResetFails = false;
    bool outResetFails = false;
    // The sound server went away: open streams fail for good (reads and
    // writes give -1, stopping and resetting them has nothing to do), there
    // are no devices, and opening fails with MMSYSERR_NODRIVER.
    bool serverGone = false;
    // Every capture device has one channel; the back end converts it to stereo.
    bool monoCapture = false;
};

// A device of the card, as a test describes it. What the details and the
// capability records report, and what its streams may take.
struct LoopbackDevice {
    std::string name;        // the server's name: unique, what Unplug and wiredTo name
    std::string description; // what the desktop shows, and the capability record's name
    WORD channels = 2;
    DWORD nativeRate = 48000;
    DWORD nativeSamples = WAVE_SAMPLES_S16;
    DWORD sampleKinds = WAVE_SAMPLES_S16; // WAVE_SAMPLES_ bits a stream may take
    // The standard rates a stream may take, rising; a rate between standard
    // ones is taken within their range.
    std::vector<DWORD> rates = WaveStandardRates();
    std::string wiredTo; // capture devices: the output device heard ("": silence)
};

// A biquad filter of one channel: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2]
// - a1 y[n-1] - a2 y[n-2]. The default passes samples unchanged.
struct LoopbackBiquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// A circuit between the card's output and its input, for measurement tests:
// each sample x (a fraction of full scale) becomes gain*x + a2*x^2 + a3*x^3,
// goes through its channel's filter, is held back by its channel's delay
// and gets white Gaussian noise of noiseRms (fraction of full scale), then
// arrives rounded and clipped to the capture stream's kind (16 or 24 bits,
// or float clipped to +-1.0, where a card's converters end). A sine of
// amplitude A then comes back with a second harmonic of a2*A^2/2, a third of
// a3*A^3/4 and the fundamental gain*A + 3*a3*A^3/4, each times the filter's
// response. The filters' and delays' state carries on from buffer to buffer,
// one state in each output's cable, and starts afresh at each SetCircuit.
// The default passes samples unchanged.
struct LoopbackCircuit {
    double gain = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double noiseRms = 0.0;
    LoopbackBiquad filter[2];    // left, right (a mono stream uses the left's)
    int delayFrames[2] = {0, 0}; // whole frames, left and right
    // Every gapEveryFrames frames the first gapFrames come out silent (an
    // output that ran dry for a moment); 0: never.
    int gapEveryFrames = 0;
    int gapFrames = 0;
};

// Each change of the lists (SetDevices, Unplug, Replug, a fault that changes
// what they show, Reset) calls the watcher the services gave the card
// (AddWaveDeviceListener), on the thread that made the change.
class LoopbackCard {
  public:
    // Devices opened from now on use this card (SetWaveBackend).
    static void Use();
    static void SetFaults(const LoopbackFaults& faults);
    static LoopbackFaults Faults();
    // Clock speed: 1.0 is real time, 10.0 runs ten times faster, 0 stops the
    // card's clock. A chunk under way finishes at the new speed.
    static void SetSpeed(double factor);
    static void SetCircuit(const LoopbackCircuit& circuit);
    // The capture and playback devices, the first of each the default (the
    // wave mapper and device 0). Devices that leave the lists count as
    // unplugged; none is unplugged any more.
    static void SetDevices(std::vector<LoopbackDevice> inputs, std::vector<LoopbackDevice> outputs);
    // The device of that name (capture or playback) leaves the lists: its
    // open streams fail for good, as when the server drops them, and what
    // its cable held is gone. False when there is no such device or it is
    // out already.
    static bool Unplug(const std::string& name);
    // Back in the lists; new opens work, streams that died stay dead.
    static bool Replug(const std::string& name);
    // Back to a healthy card at real-time speed with nothing in the cables,
    // no circuit and one 16-bit stereo device each way, "loopback.capture"
    // wired to "loopback.playback" (both described as "Loopback").
    static void Reset();
    // Open streams (for tests that check that devices were closed).
    static int OpenInputs();
    static int OpenOutputs();
    // Resets of output streams so far (for tests that check that a stop has
    // been carried out).
    static int OutputResets();
};
