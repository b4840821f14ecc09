// SPDX-License-Identifier: GPL-3.0-or-later
// A four-parameter least-squares sine fit (amplitude, phase, DC and
// frequency) on the samples themselves, iterated from a frequency close to
// the tone's, and the residual it leaves: the samples less the fitted
// fundamental and DC, which is the distortion and noise alone, as a
// distortion analyser's notch passes them. Plain code; the oscilloscope
// window calls it for its residual trace.
//
// Why on the samples: a frequency read off a transform to 0.01 Hz is out of
// phase by 2 pi 0.01 T after T seconds, a residual of 0.35 of the tone over
// 5.5 s; fitting the frequency on the samples makes the phase hold over the
// whole stretch.
//
// Accuracy (held by tests/analysis against analytic values): for a steady
// tone from 20 Hz to 20 kHz, started within a tenth of a bin of the
// stretch's own resolution (rate / samples), over 4096 samples or more, the
// residual's RMS is that of the distortion and noise within 0.1 dB down to
// 130 dB below the tone.
#pragma once

#include <cstddef>

class SineFit {
  public:
    // x(i) = dc + amplitude cos(omega (i - centre) + phase), i counting the
    // fitted stretch's samples from 0; omega in radians per sample.
    struct Result {
        bool ok = false; // converged on finite samples
        double frequencyHz = 0;
        double amplitude = 0; // peak, fraction of full scale
        double phase = 0;     // radians at the stretch's centre
        double dc = 0;
        double omega = 0;
        double centre = 0;
        int iterations = 0;
        // The fitted value at sample i of the stretch (any i, inside it or
        // not, fractions included).
        double At(double i) const;
    };

    // Fits n samples (fractions of full scale) at dRate Hz, starting from
    // dStartHz. Not ok for fewer than 16 samples, samples that are not
    // finite, a start outside 0..half the rate, or a fit that does not
    // settle.
    static Result Fit(const float* pSamples, size_t nSamples, double dRate, double dStartHz);

    // pOut[k] = pSamples[k] - fit.At(dFirst + k) for k < n: the residual of
    // samples that begin at the stretch's sample dFirst.
    static void Residual(const Result& fit, const float* pSamples, size_t nSamples, double dFirst, float* pOut);
};
