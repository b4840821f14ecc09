// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneComponents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A tone is taken as present when its main lobe holds this many times the
// noise power of as many bins (20 dB). The strongest lobe of white noise
// alone stays some 5 dB above its mean over a window of 65536 samples.
constexpr double kOverNoise = 100.0;

// ... and this fraction of the whole signal's power (-140 dB), far above the
// rounding of a transform of 65536 points, far below 16-bit noise.
constexpr double kOverRounding = 1e-14;

double PowerDb(double dRatio)
{
    return 10.0 * std::log10(dRatio);
}

// The bins k from `from` on that share one owner: up to the last one
// nearer to harmonic h than to h + 1, as far as half the rate, split into
// the lobe of h (when it counts) and the noise either side of it.
struct OwnerRuns {
    int lobeFrom, lobeTo; // [lobeFrom, lobeTo) belongs to harmonic h
    int end;              // [from, end) is this harmonic's stretch
};

OwnerRuns RunsOf(int from, int h, double dToneBin, int nHalf)
{
    // The same comparisons, bin by bin at the edges, as the bin-by-bin
    // walk: each bin's owner stays exactly what it was.
    const double dEdge = (h + 0.5) * dToneBin;
    int end = std::min(nHalf, static_cast<int>(std::min(std::floor(dEdge), static_cast<double>(nHalf))));
    while (end + 1 <= nHalf && !(end + 1 > dEdge))
        ++end;
    while (end >= from && end > dEdge)
        --end;
    ++end;
    const double dCentre = h * dToneBin;
    auto owned = [&](int k) {
        return h <= ToneComponents::kHarmonics && dCentre < nHalf && std::fabs(k - dCentre) < ToneComponents::kLobeBins;
    };
    int lobeFrom = std::clamp(static_cast<int>(std::ceil(dCentre - ToneComponents::kLobeBins)) - 1, from, end);
    while (lobeFrom < end && !owned(lobeFrom))
        ++lobeFrom;
    int lobeTo = lobeFrom;
    while (lobeTo < end && owned(lobeTo))
        ++lobeTo;
    return {lobeFrom, lobeTo, end};
}

} // namespace

ToneComponents::ToneComponents(const std::vector<double>& power, int nHalf, double dToneBin)
{
    ToneComponents& c = *this;
    const double* pPower = power.data();
    auto add = [&](double& dSum, int& nCount, int from, int to) {
        for (int k = from; k < to; ++k)
            dSum += pPower[k];
        nCount += std::max(to - from, 0);
    };
    const int nFirst = static_cast<int>(ToneComponents::kLobeBins);
    add(c.component[0], c.componentBins[0], 0, std::min(nFirst, nHalf + 1));
    c.lobeTo[0] = std::min(nFirst, nHalf + 1);
    int h = 1; // the harmonic nearest to bin k, stepped on with k
    for (int k = nFirst; k <= nHalf;) {
        while (k > (h + 0.5) * dToneBin)
            ++h;
        const OwnerRuns r = RunsOf(k, h, dToneBin, nHalf);
        add(c.dNoise, c.nNoiseBins, k, r.lobeFrom);
        if (r.lobeTo > r.lobeFrom) {
            add(c.component[h], c.componentBins[h], r.lobeFrom, r.lobeTo);
            c.lobeFrom[h] = r.lobeFrom;
            c.lobeTo[h] = r.lobeTo;
        }
        add(c.dNoise, c.nNoiseBins, r.lobeTo, r.end);
        k = r.end;
    }
    c.dDensity = c.nNoiseBins > 0 ? c.dNoise / c.nNoiseBins : 0.0;
    int nExcluded = 0;
    for (int i = 0; i <= ToneComponents::kHarmonics; ++i)
        nExcluded += c.componentBins[i];
    c.dNoiseTotal = c.dNoise + c.dDensity * nExcluded;
    c.dTotal = c.dNoise;
    for (int i = 0; i <= ToneComponents::kHarmonics; ++i)
        c.dTotal += c.component[i];
}

// A tone must stand out of the noise and also of the transform's own
// rounding, which for exactly synthesised input is all the noise there is.
bool ToneComponents::ToneStandsOut() const
{
    const double dFundamental = component[1];
    return dFundamental > kOverNoise * dDensity * componentBins[1] && dFundamental > kOverRounding * dTotal;
}

// The fundamental's level and the distortion and noise figures.
void ToneComponents::FillDistortion(ToneReport& report, double dToneBin, int nHalf) const
{
    const ToneComponents& c = *this;
    const double dFundamental = c.component[1];
    report.fundamentalRms = std::sqrt(dFundamental);
    report.fundamentalDbfs = PowerDb(2.0 * dFundamental);
    double dHarmonics = 0;
    for (int h = 2; h <= ToneComponents::kHarmonics; ++h) {
        if (h * dToneBin < nHalf) {
            ++report.harmonicsInBand;
            dHarmonics += c.component[h];
            report.harmonicDb[static_cast<size_t>(h - 2)] = PowerDb(c.component[h] / dFundamental);
        } else {
            report.harmonicDb[static_cast<size_t>(h - 2)] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    report.harmonicFloorDb = report.floorDbfs + PowerDb(17.0 / nHalf) - report.fundamentalDbfs + 3.0;
    report.thdPercent = 100.0 * std::sqrt(dHarmonics / dFundamental);
    report.thdDb = PowerDb(dHarmonics / dFundamental);
    // THD+N: the harmonics' lobes as measured (their noise included), the
    // noise elsewhere, and the noise density under the DC and fundamental
    // lobes.
    const double dDistortionAndNoise = c.dNoise + dHarmonics + c.dDensity * (c.componentBins[0] + c.componentBins[1]);
    report.thdnPercent = 100.0 * std::sqrt(dDistortionAndNoise / dFundamental);
    report.thdnDb = PowerDb(dDistortionAndNoise / dFundamental);
    report.sinadDb = -report.thdnDb;
    report.snrDb = PowerDb(dFundamental / c.dNoiseTotal);
}
