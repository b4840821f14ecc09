// SPDX-License-Identifier: GPL-3.0-or-later
// The corrections that make a piecewise-linear waveform band-limited: the
// function generator's square, sawtooth, triangle and pulse (and the edges of
// a burst) are drawn as their plain straight lines and corners, and each jump
// in value (a step) or in slope (a corner) adds the difference between the
// filtered and the plain step or ramp to the samples around it. The sum is
// exactly the waveform filtered by one low-pass kernel and then sampled, so
// what lies above half the rate is gone before it could fold back.
// ChannelOscillator calls Add on the audio thread; the tables are made once
// per process, on the first Instance() (call it from the user-interface
// thread before playing, as FunctionGenerator's constructor does).
//
// The kernel: a sinc cut off at 0.475 of the rate under a Kaiser window
// (beta 12.9) over kTaps samples: flat within 1e-6 up to 0.45 of the rate,
// 125 dB or more down from 0.5 of the rate on. The residuals of a unit step
// and a unit ramp are kept at kCells offsets between two samples as cubic
// pieces (Hermite, from the residual and its derivative), whose error stays
// under 1e-7 of the step (-140 dB).
#pragma once

#include <cstddef>
#include <vector>

class BandLimitedStep {
  public:
    // Samples a correction spans; the output lags the plain waveform by
    // kHalf samples so that a correction can reach back before its event.
    static constexpr int kTaps = 168;
    static constexpr int kHalf = kTaps / 2;
    static constexpr int kCells = 32;

    static const BandLimitedStep& Instance();

    // An event between two samples: pOut[0] is the sample kHalf before the
    // first sample at or after the event, and `late` (0 <= late < 1) how far
    // that first sample lies after the event, in samples. step is the jump in
    // value, ramp the jump in slope (value a sample). Adds kTaps values.
    void Add(double* pOut, double late, double step, double ramp) const;

    // The largest value the filtered unit step (0 to 1) reaches: above 1 by
    // the kernel's ringing.
    double StepPeak() const { return m_dStepPeak; }

  private:
    BandLimitedStep();

    // [cell][coefficient 0..3][tap] for the step and the ramp.
    std::vector<double> m_step;
    std::vector<double> m_ramp;
    double m_dStepPeak = 1;
};
