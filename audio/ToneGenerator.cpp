// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ToneGenerator.h"

#include <algorithm>
#include <cmath>

double g_dSinePhase = 0.0;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Frames between fresh starts of the rotation from the phase itself: the
// rotation then strays from the sine of the stepped phase by less than 1e-12
// rad (rounding of the steps and of the rotation, each some 1e-16 a frame).
constexpr int kFramesPerStart = 256;
// A value this close to a whole number (in steps of the 16-bit sample) is
// decided by the formula's own sine: 32766 x 1e-12 is some 3e-8 steps, so
// anywhere else the truncation of the rotated sine is the formula's.
constexpr double kMargin = 1e-6;

// The formula: trunc(32766 sin(phase)), toward zero.
int16_t SampleAt(double dPhase)
{
    return static_cast<int16_t>(static_cast<int>(std::sin(dPhase) * 32766.0));
}

// One frame: left and right the same (the last left alone when nCount is
// odd); then the phase's step, wrapped by one subtraction as the formula has
// it.
void PutFrame(int16_t* pSamples, int i, int nCount, int16_t v, double& rPhase, double dIncrement)
{
    pSamples[i] = v;
    if (i + 1 < nCount)
        pSamples[i + 1] = v;
    rPhase = rPhase + dIncrement;
    if (rPhase > kTwoPi)
        rPhase -= kTwoPi;
}

// The formula sample by sample, for steps that do not keep the phase within
// a turn (a tone at or above the rate, none, or a phase from elsewhere).
double GenerateBySine(int16_t* pSamples, int nCount, double dPhase, double dIncrement)
{
    for (int i = 0; i < nCount; i += 2)
        PutFrame(pSamples, i, nCount, SampleAt(dPhase), dPhase, dIncrement);
    return dPhase;
}

} // namespace

// The same samples as the formula, sample for sample, at a fraction of its
// cost: the sine comes from a rotation by the step (two multiplications and
// an addition a frame), started afresh from the phase every kFramesPerStart
// frames; where the rotated value lies within kMargin of a whole number the
// sine itself decides. The phase is stepped and wrapped as the formula says.
void GenerateSine(int16_t* pSamples, int nCount, int nFreq, int nRate)
{
    if (nCount < 1)
        return;
    // The frequency is multiplied by 2 pi first, then divided by the rate.
    const double increment = nFreq * kTwoPi / nRate;
    double phase = g_dSinePhase;
    if (!(increment > 0.0 && increment < kTwoPi && phase >= 0.0 && phase <= 2 * kTwoPi)) {
        g_dSinePhase = GenerateBySine(pSamples, nCount, phase, increment);
        return;
    }
    const double sinStep = std::sin(increment);
    const double cosStep = std::cos(increment);
    for (int i = 0; i < nCount;) {
        double s = std::sin(phase);
        double c = std::cos(phase);
        const int end = std::min(nCount, i + 2 * kFramesPerStart);
        for (; i < end; i += 2) {
            const double x = s * 32766.0;
            const int n = static_cast<int>(x);
            const double frac = std::fabs(x - n);
            const int16_t v = frac < kMargin || frac > 1.0 - kMargin ? SampleAt(phase) : static_cast<int16_t>(n);
            PutFrame(pSamples, i, nCount, v, phase, increment);
            const double sNext = s * cosStep + c * sinStep;
            c = c * cosStep - s * sinStep;
            s = sNext;
        }
    }
    g_dSinePhase = phase;
}
