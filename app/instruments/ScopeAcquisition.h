// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's acquisition, without the window: it keeps the newest
// second or so of the measured side's two channels, scans them for the
// trigger's crossings and decides, buffer by buffer, when a sweep is shown
// and where it starts (the newest trigger, the first after the last shown
// in single mode, or the newest signal running free in auto mode without
// one), at most 21 pictures a second of signal. It then cuts that sweep out
// of the history with a few samples of margin on each side for the trace's
// interpolation. Frames count from the last Restart, with fractions where a
// trigger falls between samples. The oscilloscope window (CScopeWnd) owns
// and calls it on the user-interface thread.
#pragma once

#include "analysis/SampleHistory.h"
#include "analysis/ScopeTrigger.h"

#include <cstdint>
#include <optional>
#include <vector>

class CScopeAcquisition {
  public:
    enum class Mode { Auto, Normal, Single };

    // Samples kept on each side of a sweep for the trace's interpolation.
    static constexpr int kMargin = 9;
    // Frames the history holds.
    static constexpr size_t kHistoryFrames = 1 << 20;

    // Where a sweep to show starts, in frames, and whether a trigger set it.
    struct Start {
        double frame = 0;
        bool triggered = false;
    };
    // A sweep cut out of the history: both channels as fractions of full
    // scale from frame `first` on, margins included; the sweep itself is
    // frames [sweepFrom, sweepTo).
    struct Cut {
        std::vector<float> channels[2];
        int64_t first = 0;
        int64_t sweepFrom = 0, sweepTo = 0;
    };

    // Forgets what it holds: the history, the trigger's crossings and the
    // sweep last shown.
    void Restart();
    void SetTrigger(const ScopeTrigger::Settings& settings);
    const ScopeTrigger::Settings& TriggerSettings() const { return m_trigger.GetSettings(); }

    // Takes one buffer of nFrames interleaved stereo frames at nRate Hz
    // (16-bit ones, or floats in 16-bit steps);
    // dSpan is the sweep's length in frames and dPosition where its trigger
    // falls in it (0..1). The start of a sweep to show now, if one is due.
    std::optional<Start> Push(const int16_t* pFrames, size_t nFrames, int nRate, double dSpan, double dPosition,
                              Mode mode);
    std::optional<Start> Push(const float* pFrames, size_t nFrames, int nRate, double dSpan, double dPosition,
                              Mode mode);
    // The sweep of dSpan frames from dStart, as far as the history still
    // holds it; false when that is less than two frames.
    bool CutSweep(double dStart, double dSpan, Cut& rCut) const;
    // A sweep was shown, for the auto mode's wait.
    void NoteShown() { m_nShownAt = m_history.Total(); }

    // Frames since the last Restart (the frame after the newest).
    uint64_t Total() const { return m_history.Total(); }

  private:
    template <class Sample>
    std::optional<Start> PushFrames(const Sample* pFrames, size_t nFrames, int nRate, double dSpan, double dPosition,
                                    Mode mode);

    SampleHistory m_history{kHistoryFrames};
    ScopeTrigger m_trigger;
    double m_dLastTrigger = -1;  // the newest crossing a sweep was shown for
    uint64_t m_nShownAt = 0;     // history total when the last sweep was shown
    double m_dPictureCredit = 0; // seconds of signal not yet spent on pictures
};
