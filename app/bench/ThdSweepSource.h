// SPDX-License-Identifier: GPL-3.0-or-later
// The played side of a distortion sweep: the plan's opening silence, then its
// lead and steps as one
// continuous sine (SineSource, the tone every instrument plays) whose
// frequency or level changes at the planned frames, the phase carrying on
// across each change, then silence. The command line's loop (ThdSweepRun
// through PlayCaptureLoop) and the "失真扫描" window's output fill their
// buffers from it.
//
// Threads: Fill on one thread at a time (the one that feeds the output);
// Stop and Played from any thread.
#pragma once

#include "analysis/ThdSweepPlan.h"
#include "audio/SampleFormat.h"
#include "audio/SineSource.h"

#include <atomic>
#include <cstddef>

class ThdSweepSource {
  public:
    explicit ThdSweepSource(ThdSweepPlan plan);

    // The next nFrames interleaved stereo frames, the same sample on both
    // channels, as the format's bytes.
    void Fill(void* pFrames, size_t nFrames, SampleFormat format);
    // Silence from the next frame filled on: the sweep has ended (an
    // overload) and must drive the circuit no harder.
    void Stop() { m_bStopped.store(true); }
    bool Stopped() const { return m_bStopped.load(); }
    // Frames filled so far.
    size_t Played() const { return m_nPlayed.load(); }

  private:
    // Sets the sine to the step that frame m_nFrame lies in; returns the
    // frame where that step ends (where the opening silence ends, or the
    // signal's end once past the last).
    size_t Enter();

    ThdSweepPlan m_plan;
    SineSource m_sine;
    size_t m_nFrame = 0; // next frame to fill
    size_t m_nStep = 0;  // index of the step playing: 0 the lead, k step k - 1
    std::atomic<bool> m_bStopped{false};
    std::atomic<size_t> m_nPlayed{0};
};
