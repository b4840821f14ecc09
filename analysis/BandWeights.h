// SPDX-License-Identifier: GPL-3.0-or-later
// The weights of one power spectrum's bins within a noise band, for each of
// NoiseWeighting's curves, and the weighted noise they sum. Made once per
// window length, rate and band and kept by ToneAnalyzer, so that a window's
// analysis weighs its bins with no logarithm or power per bin; the sums
// then cost one pass over the band's bins.
#pragma once

#include "analysis/NoiseWeighting.h"
#include "analysis/ToneComponents.h"

#include <array>
#include <vector>

class BandWeights {
  public:
    // nPoints: the transform's length; bins 0..nPoints/2 at k * dRate /
    // nPoints Hz. The band takes the bins whose frequency lies within it.
    BandWeights(int nPoints, double dRate, NoiseWeighting::Band band);

    bool Fits(int nPoints, double dRate, NoiseWeighting::Band band) const
    {
        return nPoints == m_nPoints && dRate == m_dRate && band == m_band;
    }

    // The band's noise under each curve (mean square) into report.weighted,
    // with the band's edges: the noise's bins of power as c shares them out,
    // weighted, and in the lobes of DC, the fundamental and the harmonics
    // the mean noise of the bins around each, weighted.
    void FillNoise(ToneReport& report, const std::vector<double>& power, const ToneComponents& c) const;

  private:
    static double DensityAround(const std::vector<double>& power, const ToneComponents& c, int h);

    int m_nPoints;
    double m_dRate;
    NoiseWeighting::Band m_band;
    double m_dLowHz = 0, m_dHighHz = 0;
    int m_nFrom = 0, m_nTo = 0; // bins [m_nFrom, m_nTo) lie in the band
    // The power factor of each of the band's bins, from m_nFrom on.
    std::array<std::vector<double>, NoiseWeighting::kCurves> m_gain;
};
