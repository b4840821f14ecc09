// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of a distortion sweep: a sine stepped through frequencies at one
// level (THD against frequency) or through levels at one frequency (THD
// against level), played as one continuous signal whose frequency or level
// changes at planned frames. For each step the plan says where it starts in
// the played signal, how long the circuit gets to settle, and how long a
// window the analysis takes, so that once the path's latency is known every
// step's measured window is known in captured frames (ThdSweepCapture). The
// command line (ThdSweepRun) and the "失真扫描" window plan their sweeps here.
//
// Timing (frames at the plan's rate):
// - A step's window is the shortest power of two from ToneAnalyzer::kMinWindow
//   that holds kMinCycles periods of its tone (the tone kMinCycles bins above
//   DC, clear of DC's lobe and its own) and kMinWindowSeconds, capped at
//   ToneAnalyzer::kMaxWindow.
// - Before it, the step settles for max(kSettleSeconds, kSettlePeriods
//   periods), then a guard of kGuardSeconds for the latency's uncertainty;
//   after it a second guard before the next step comes back.
// - The signal opens with kPrerollSeconds of silence, so that the input is
//   quiet before the lead comes back however short the path's latency is.
// - A lead of kLeadSeconds follows, at the first step's frequency and at
//   least kLeadDbfs: the streams start, and the path's latency is found from
//   the lead's onset on the input, also when the first step is too quiet to
//   be told from the input's noise.
// At 48000 Hz 31 steps of 1/3 octave from 20 Hz to 20 kHz last about 13 s,
// 61 level steps at 1 kHz about 15 s.
#pragma once

#include <cstddef>
#include <vector>

// One step: what is played and where, in frames of the played signal.
struct ThdSweepStep {
    double frequencyHz = 1000;
    double levelDbfs = -6; // AES17: a full-scale sine is 0 dBFS
    size_t start = 0;      // first frame of the step in the played signal
    size_t length = 0;     // frames the step plays
    size_t settle = 0;     // frames from start before the guard and the window
    size_t window = 0;     // samples analysed (a power of two)
    // Where the measured window starts, frames after the step's start.
    size_t WindowOffset(size_t guard) const { return settle + guard; }
};

class ThdSweepPlan {
  public:
    enum class Kind {
        Frequency, // THD against frequency at one level
        Level,     // THD against level at one frequency
    };
    struct FrequencySweep {
        double fromHz = 20;
        double toHz = 20000;
        int stepsPerOctave = 3; // 3, 6 or 12
        double levelDbfs = -6;
    };
    struct LevelSweep {
        double frequencyHz = 1000;
        double fromDbfs = -60;
        double toDbfs = 0;
        double stepDb = 1;
    };

    static constexpr int kMinCycles = 20;
    static constexpr double kMinWindowSeconds = 0.17; // 8192 samples at 48000 Hz
    static constexpr double kSettleSeconds = 0.05;
    static constexpr double kSettlePeriods = 8;
    static constexpr double kGuardSeconds = 0.01;
    static constexpr double kPrerollSeconds = 0.05;
    static constexpr double kLeadSeconds = 0.1;
    static constexpr double kLeadDbfs = -40;
    // More steps than this are refused by the callers: a sweep of hours.
    static constexpr int kMaxSteps = 1000;

    // The steps from fromHz to toHz, evenly spaced on a logarithmic scale at
    // about 1/stepsPerOctave octave, both ends included.
    static ThdSweepPlan Frequencies(const FrequencySweep& sweep, double sampleRate);
    // The levels from fromDbfs up to toDbfs in stepDb, toDbfs included when
    // a whole number of steps reaches it (within a thousandth of a step).
    static ThdSweepPlan Levels(const LevelSweep& sweep, double sampleRate);
    // How many steps each would have, without planning them.
    static int FrequencyCount(double fromHz, double toHz, int stepsPerOctave);
    static int LevelCount(double fromDbfs, double toDbfs, double stepDb);

    // The analysis window and the settling of a tone at a rate (see above).
    static size_t WindowFor(double frequencyHz, double sampleRate);
    static size_t SettleFor(double frequencyHz, double sampleRate);

    Kind GetKind() const { return m_kind; }
    double SampleRate() const { return m_dSampleRate; }
    const std::vector<ThdSweepStep>& Steps() const { return m_steps; }
    // What plays before the first step (no window), from the end of the
    // silence that opens the signal.
    const ThdSweepStep& Lead() const { return m_lead; }
    // Frames of the guard before and after each window.
    size_t Guard() const { return m_nGuard; }
    // Frames of the whole played signal (silence follows).
    size_t TotalFrames() const;

  private:
    ThdSweepPlan(Kind kind, double sampleRate);
    void Add(double frequencyHz, double levelDbfs);

    Kind m_kind;
    double m_dSampleRate;
    size_t m_nGuard;
    ThdSweepStep m_lead;
    std::vector<ThdSweepStep> m_steps;
};
