// SPDX-License-Identifier: GPL-3.0-or-later
// The capture side of a distortion sweep: takes the input's frames as they
// come, finds the path's latency once from the lead's onset on the measured
// channel, then cuts each step's window out of the capture at the frames the
// plan says (the step's start, its settling and a guard, all shifted by the
// latency), analyses it with ToneAnalyzer and makes the step's point. Ends
// after the last step, or at the first step that overloads the input (the
// sweep goes no harder), or when no onset comes within kMaxOnsetSeconds.
// The command line (ThdSweepRun) and the "失真扫描" window feed it; one
// thread, the one that takes the frames. All counts are frames of the
// captured stream from its first frame, which the caller passes on from
// no later than the moment the signal's first frame is played.
#pragma once

#include "analysis/ThdSweepPlan.h"
#include "analysis/ThdSweepResult.h"
#include "analysis/ToneAnalyzer.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class ThdSweepCapture {
  public:
    // A sample of the measured channel this large is the lead come back
    // (about ten steps of 16 bits), as --measure-distortion finds its tone.
    static constexpr double kOnsetPeakDbfs = -70;
    // The lead must come back within this; else nothing is connected.
    static constexpr double kMaxOnsetSeconds = 5.0;
    // The onset counts only after the input has been this long below the
    // onset's level: what a path still held of a signal played before (a
    // sweep just ended, its tail still on its way through a circuit's own
    // buffers) is not taken for the lead. The signal's opening silence
    // (ThdSweepPlan::kPrerollSeconds) is longer.
    static constexpr double kQuietSeconds = 0.01;

    enum class State {
        WaitingForOnset,
        Measuring,
        Done,     // every step measured
        Overload, // the last point overloaded the input
        NoOnset,  // nothing came back in time (see QuietSeen)
    };

    // channel: measured, 0 left, 1 right. onPoint: called with each point as
    // its window has been analysed (may be empty).
    ThdSweepCapture(ThdSweepPlan plan, int channel, std::function<void(const ThdSweepPoint&)> onPoint = {});

    // Takes nFrames interleaved stereo frames in 16-bit steps (full scale
    // +-32768); false once the sweep has ended.
    bool Add(const float* pFrames, size_t nFrames);

    State GetState() const { return m_state; }
    bool Finished() const { return m_state != State::WaitingForOnset && m_state != State::Measuring; }
    // Whether the input was ever quiet before the onset: when it was not,
    // a NoOnset is noise or a signal above the onset's level, not silence.
    bool QuietSeen() const { return m_bQuietSeen; }
    // Frames from the lead's start in the played signal to its onset in the
    // capture, counting both from their first frame.
    std::optional<size_t> Latency() const;
    const ThdSweepPlan& Plan() const { return m_plan; }
    const ThdSweepResult& Result() const { return m_result; }
    // Captured frames the sweep needs from the first one on, once the latency
    // is known (for a progress read-out); 0 before.
    size_t FramesNeeded() const;
    size_t FramesSeen() const { return m_nSeen; }

  private:
    static constexpr size_t kUnknown = std::numeric_limits<size_t>::max();

    void AddSample(float sample);
    // The captured frame where step m_nStep's window starts.
    size_t WindowStart() const;
    void FinishStep();

    ThdSweepPlan m_plan;
    int m_nChannel;
    std::function<void(const ThdSweepPoint&)> m_onPoint;
    ToneAnalyzer m_analyzer;
    ThdSweepResult m_result;
    State m_state = State::WaitingForOnset;
    float m_onsetPeak;      // 16-bit steps
    size_t m_nMaxOnset;     // frames
    size_t m_nQuiet;        // frames of quiet wanted before the onset
    size_t m_nQuietRun = 0; // frames below the onset's level until the last one
    bool m_bQuietSeen = false;
    size_t m_nSeen = 0;          // frames taken so far
    size_t m_nOnset = kUnknown;  // the frame where the lead came back
    size_t m_nStep = 0;          // the step whose window is being filled
    std::vector<float> m_window; // fractions of full scale
};
