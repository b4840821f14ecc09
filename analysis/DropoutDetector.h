// SPDX-License-Identifier: GPL-3.0-or-later
// Finds gaps in a steady test tone as it is captured: an output that ran dry
// on a busy system, or a piece of input lost, lets the tone fall silent for a
// buffer or so, which the analysis would take for noise and distortion. The
// command line's measurement (DistortionRun, through SettledStretch) feeds it
// the captured channel and measures again from after a gap. It sees silence
// alone, and at low frequencies only silence longer than a quarter period:
// what it misses, ResidualBursts finds in the stretch once captured.
#pragma once

#include <cstddef>
#include <cstdint>

class DropoutDetector {
  public:
    // A gap: the input stays within 1 % of the tone's peak so far for
    // kMinFrames (0.5 ms) or a quarter of the tone's period, whichever is
    // longer. A sine stays that close to zero for 0.3 % of its period at each
    // crossing (0.15 samples at 1 kHz), a crossover dead band of a few per
    // cent for a few per cent of it. Looked for only once the peak reaches
    // kMinPeak 16-bit steps (-60 dBFS), above the noise of a quiet input.
    static constexpr size_t kMinFrames = 24;
    static constexpr double kMinPeak = 33;

    DropoutDetector(double frequencyHz, double sampleRate);

    // Takes the next sample, in 16-bit steps (finer resolutions as
    // fractions); true for the sample that makes a gap long enough (once for
    // each gap).
    bool Add(float sample);
    // Forgets the peak and the quiet run, for a fresh stretch.
    void Reset();

  private:
    size_t m_nLongest;   // frames of quiet that make a gap
    double m_dPeak = 0;  // largest |sample| so far, 16-bit steps
    size_t m_nQuiet = 0; // frames within 1 % of the peak, up to the last one
};
