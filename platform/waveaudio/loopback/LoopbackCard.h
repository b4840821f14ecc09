// A sound card inside the process, for tests: what is played comes back as
// capture. The capture side runs on its own clock (which tests may run faster
// than real time) and takes what the output has played, or silence when the
// output has nothing; while capture runs, the output can get at most a few
// buffers ahead of it, so the captured stream carries the played samples
// unchanged. The card can be told to fail in the ways a real one does.
#pragma once

#include "platform/waveaudio/WaveBackend.h"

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
    // The capture device has one channel; the back end converts it to stereo.
    bool monoCapture = false;
};

class LoopbackCard {
  public:
    // Devices opened from now on use this card (SetWaveBackend).
    static void Use();
    static void SetFaults(const LoopbackFaults& faults);
    static LoopbackFaults Faults();
    // Clock speed: 1.0 is real time, 10.0 runs ten times faster.
    static void SetSpeed(double factor);
    // Back to a healthy card at real-time speed with nothing in the cable.
    static void Reset();
    // Open streams (for tests that check that devices were closed).
    static int OpenInputs();
    static int OpenOutputs();
    // Resets of output streams so far (for tests that check that a stop has
    // been carried out).
    static int OutputResets();
};
