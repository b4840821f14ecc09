// SPDX-License-Identifier: GPL-3.0-or-later
// The power of one windowed transform shared out among DC, a tone's
// fundamental and harmonics H2..H9 and the noise, and the tone's figures
// (level, THD, THD+N, SNR, SINAD, harmonics) from those shares. Plain
// arithmetic on the power per bin; ToneAnalyzer::Analyze calls it once per
// window, after it has found the tone's frequency.
//
// A bin goes to DC within kLobeBins of 0 Hz, else to the harmonic nearest to
// it when within kLobeBins of that harmonic (below half the rate), else to
// the noise. The noise under the lobes it left out is taken to be as dense
// as the rest.
#pragma once

#include "analysis/ToneAnalyzer.h"

#include <vector>

class ToneComponents {
  public:
    // Bins on each side of a component's frequency that count as its power:
    // the main lobe of the 7-term Blackman-Harris window (7 bins) and one
    // bin to spare, where the side lobes hold less than 1e-18 of the
    // component.
    static constexpr double kLobeBins = 8.0;
    static constexpr int kHarmonics = 9; // the fundamental and H2..H9

    // power: mean square per bin, bins 0..nHalf (half the rate);
    // dToneBin: the fundamental's frequency in bins.
    ToneComponents(const std::vector<double>& power, int nHalf, double dToneBin);

    // Whether a tone stands out of the noise and of the transform's own
    // rounding.
    bool ToneStandsOut() const;
    // The fundamental's level and the distortion and noise figures into
    // report; the frequency and the status are the caller's.
    void FillDistortion(ToneReport& report, double dToneBin, int nHalf) const;

    double component[kHarmonics + 1] = {}; // [0] DC, [h] harmonic h; mean square
    int componentBins[kHarmonics + 1] = {};
    // Each component's bins [lobeFrom, lobeTo), in the order of their bins;
    // empty for a harmonic at or above half the rate.
    int lobeFrom[kHarmonics + 1] = {}, lobeTo[kHarmonics + 1] = {};
    double dNoise = 0; // mean square of the bins no component owns
    int nNoiseBins = 0;
    double dDensity = 0;    // noise per bin, taken to be as dense under the lobes
    double dNoiseTotal = 0; // the noise with its share under the lobes
    double dTotal = 0;      // everything
};
