// SPDX-License-Identifier: GPL-3.0-or-later
// The noise weightings of the tone analysis: the A-weighting of IEC 61672-1
// and the weighting of ITU-R BS.468-4, each by its standard's closed
// formula, and the band the weighted noise is summed over. Plain code; the
// tone analysis (ToneAnalyzer) weights each bin of its power spectrum by
// PowerGain at the bin's frequency, so the weighting is exact at every
// frequency rather than read from a table.
//
// Accuracy: the formulas themselves, in double precision. They agree with
// the standards' tables of the nominal frequencies within the tables'
// rounding (0.05 dB) from 10 Hz to 20 kHz (A) and from 31.5 Hz to 31.5 kHz
// (ITU-R 468), as tests/analysis holds.
#pragma once

class NoiseWeighting {
  public:
    enum class Curve {
        Flat,   // no weighting: 0 dB everywhere
        A,      // IEC 61672-1, 0 dB at 1 kHz
        Itu468, // ITU-R BS.468-4, 0 dB at 1 kHz, +12.2 dB near 6.3 kHz
    };
    static constexpr int kCurves = 3;

    // The band the noise is summed over: 20 Hz to 20 kHz, or 22 Hz to 22 kHz.
    // An upper edge above half the rate stops at half the rate.
    enum class Band { To20k, To22k };
    static double BandLowHz(Band band) { return band == Band::To20k ? 20.0 : 22.0; }
    static double BandHighHz(Band band) { return band == Band::To20k ? 20000.0 : 22000.0; }

    // The weighting in dB at dHz (> 0); -inf at 0 Hz.
    static double GainDb(Curve curve, double dHz);
    // The same as a factor on power: 10^(GainDb / 10), 0 at 0 Hz. Computed
    // from the closed formula without a logarithm.
    static double PowerGain(Curve curve, double dHz);
};
