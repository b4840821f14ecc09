// SPDX-License-Identifier: GPL-3.0-or-later
// Frequency weightings A, C and Z of IEC 61672-1 from the standard's closed
// formulas, for weighting a power spectrum bin by bin. OctaveBands calls it
// for each bin of the spectra it sums into bands; the tests check it against
// the standard's table.
//
// The poles are the standard's exact expressions (f1 and f4 from fL = 10^1.5
// Hz, fH = 10^3.9 Hz and D^2 = 1/2, f2 and f3 from fA = 10^2.45 Hz), and each
// curve is normalised so that it reads exactly 0 dB at 1 kHz: the standard's
// rounded C1000 = -0.062 dB and A1000 = -2.000 dB give the same curves within
// 0.001 dB.
#pragma once

enum class Weighting {
    Z, // flat: 0 dB at every frequency
    A,
    C,
};

class BandWeighting {
  public:
    // The weighting's gain in dB at f Hz; -inf at 0 Hz for A and C, NaN for
    // a frequency that is negative or not finite.
    static double Db(Weighting w, double dHz);
    // The same as a factor on power, 10^(Db / 10), computed without
    // logarithms; 0 at 0 Hz for A and C, NaN where Db is.
    static double PowerGain(Weighting w, double dHz);
};
