// SPDX-License-Identifier: GPL-3.0-or-later
// The stretch of captured tone that `soundlab --measure-distortion` measures
// (DistortionRun feeds it the captured frames as PlayCaptureLoop hands them
// over): it skips the start until the tone has come back on the input's
// measured channel and settled, keeps the next samples up to the length wanted, and
// starts anew, after the tone has come back and settled again, when the tone
// has a gap (DropoutDetector). One thread; all counts are in frames of the
// captured stream from its first frame.
#pragma once

#include "analysis/DropoutDetector.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class SettledStretch {
  public:
    struct Settings {
        double frequencyHz = 1000; // of the tone, for the gap detector
        double sampleRate = 48000;
        size_t wanted = 0;     // samples to keep
        size_t minSettle = 0;  // frames skipped at the start whatever comes
        size_t maxSettle = 0;  // by then the stretch starts even without a tone
        size_t afterOnset = 0; // frames the circuit gets to settle once the tone is back
        double onsetPeak = 0;  // a sample this large (16-bit steps) is the tone back
        int maxGaps = 0;       // this many gaps end the capture
        int channel = 0;       // measured: 0 left, 1 right
    };

    // onGap: called at each gap that starts the stretch anew (not at the
    // last, which ends the capture).
    SettledStretch(const Settings& settings, std::function<void()> onGap);

    // Takes nFrames interleaved stereo frames in 16-bit steps; false once
    // the stretch is complete or the tone has had maxGaps gaps.
    bool Add(const float* pFrames, size_t nFrames);

    bool TooManyGaps() const { return m_nGaps >= m_settings.maxGaps; }
    int Gaps() const { return m_nGaps; }
    // The measured channel's samples kept, wanted of them once complete.
    const std::vector<float>& Samples() const { return m_stretch; }

  private:
    static constexpr size_t kUnknown = std::numeric_limits<size_t>::max();

    // One sample of the left channel; false when it was the last gap.
    bool AddSample(float sample);

    Settings m_settings;
    std::function<void()> m_onGap;
    DropoutDetector m_gaps;
    std::vector<float> m_stretch;
    size_t m_nSeen = 0;         // frames taken so far
    size_t m_nBegin = kUnknown; // where the stretch starts, once known
    size_t m_nSearchUntil;      // from here on the stretch starts even without a tone
    int m_nGaps = 0;
};
