// SPDX-License-Identifier: GPL-3.0-or-later
// The "失真扫描" window's engine: plays a distortion sweep's stepped sine
// (ThdSweepSource) on the chosen output through a playback stream of its
// own, and takes the buffers of the tab's measured input, which the window
// hands on as it gets them, into the sweep's capture side (ThdSweepCapture),
// so that the window and `soundlab --measure-thd-sweep` / `--measure-thd-level`
// measure alike. It closes its stream once the sweep has ended: every step
// measured, the input overloaded (the sweep goes no harder), nothing came
// back, or it was stopped. A test drives it without the window.
//
// Threads: everything on the user-interface thread, where the buffers come;
// the stream's device thread only fills from the source.
#pragma once

#include "analysis/ThdSweepCapture.h"
#include "analysis/ThdSweepPlan.h"
#include "app/bench/ThdSweepSource.h"
#include "audio/PlayStream.h"
#include "views/BufferSink.h"

#include <functional>
#include <memory>
#include <string>

class CThdSweepRunner {
  public:
    enum class State {
        Idle,         // nothing started
        Running,      // playing, measuring the steps
        Done,         // every step measured
        Overload,     // a step overloaded the input: the sweep stopped there
        NoOnset,      // nothing came back (ThdSweepCapture::kMaxOnsetSeconds)
        RateMismatch, // the measured input's rate is not the sweep's
        Stopped,      // Stop before the end
    };

    CThdSweepRunner() = default;
    ~CThdSweepRunner() { Stop(); }
    CThdSweepRunner(const CThdSweepRunner&) = delete;
    CThdSweepRunner& operator=(const CThdSweepRunner&) = delete;

    // Plays plan on the output called `device` (empty: the default) in
    // `format`, measuring channel (0 left, 1 right) of the buffers taken
    // from now on; onPoint hears of each step's point as it is measured.
    // The waveOutOpen result: MMSYSERR_NOERROR when it plays.
    MMRESULT Start(const ThdSweepPlan& plan, const std::string& device, SampleFormat format, int channel,
                   std::function<void(const ThdSweepPoint&)> onPoint = {});
    // A buffer of the measured input (its captured side only).
    void Take(const InputBuffer& buffer);
    // Ends a running sweep (State::Stopped) and closes the stream.
    void Stop();

    State GetState() const { return m_state; }
    bool Running() const { return m_state == State::Running; }
    // The points measured so far (all of them once it has ended).
    const ThdSweepResult* Result() const { return m_pCapture ? &m_pCapture->Result() : nullptr; }
    // 0..1 of the captured frames the sweep needs, 0 until the lead is back.
    double Progress() const;
    // The stream's sound server went away under it.
    bool ServerGone() const { return m_stream.IsServerGone(); }

  private:
    void End(State state);

    CPlayStream m_stream;
    std::shared_ptr<ThdSweepSource> m_pSource; // shared with the stream's fill
    std::unique_ptr<ThdSweepCapture> m_pCapture;
    State m_state = State::Idle;
};
