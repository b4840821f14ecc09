// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/BandWeights.h"

#include <algorithm>
#include <cmath>

BandWeights::BandWeights(int nPoints, double dRate, NoiseWeighting::Band band)
    : m_nPoints(nPoints), m_dRate(dRate), m_band(band)
{
    const int nHalf = nPoints / 2;
    const double dBin = dRate / nPoints;
    m_dLowHz = NoiseWeighting::BandLowHz(band);
    m_dHighHz = std::min(NoiseWeighting::BandHighHz(band), dRate / 2.0);
    m_nFrom = std::clamp(static_cast<int>(std::ceil(m_dLowHz / dBin)), 0, nHalf + 1);
    m_nTo = std::clamp(static_cast<int>(std::floor(m_dHighHz / dBin)) + 1, m_nFrom, nHalf + 1);
    for (int c = 0; c < NoiseWeighting::kCurves; ++c) {
        std::vector<double>& gain = m_gain[static_cast<size_t>(c)];
        gain.resize(static_cast<size_t>(m_nTo - m_nFrom));
        for (int k = m_nFrom; k < m_nTo; ++k)
            gain[static_cast<size_t>(k - m_nFrom)] =
                NoiseWeighting::PowerGain(static_cast<NoiseWeighting::Curve>(c), k * dBin);
    }
}

namespace {

// Bins on each side of a lobe whose mean is the noise taken to lie under it.
constexpr int kAroundBins = 16;

} // namespace

// The mean power of the noise's bins next to lobe h: the noise there, not
// that of the whole band, which a strong line elsewhere would lift.
double BandWeights::DensityAround(const std::vector<double>& power, const ToneComponents& c, int h)
{
    const int nBins = static_cast<int>(power.size());
    auto inLobe = [&](int k) {
        for (int i = 0; i <= ToneComponents::kHarmonics; ++i)
            if (k >= c.lobeFrom[i] && k < c.lobeTo[i])
                return true;
        return false;
    };
    double dSum = 0;
    int nCount = 0;
    for (int k = std::max(c.lobeFrom[h] - kAroundBins, 0); k < std::min(c.lobeTo[h] + kAroundBins, nBins); ++k) {
        if (!inLobe(k)) {
            dSum += power[static_cast<size_t>(k)];
            ++nCount;
        }
    }
    return nCount > 0 ? dSum / nCount : c.dDensity;
}

void BandWeights::FillNoise(ToneReport& report, const std::vector<double>& power, const ToneComponents& c) const
{
    constexpr int kCurves = NoiseWeighting::kCurves;
    const double* pPower = power.data();
    const double* pA = m_gain[static_cast<size_t>(NoiseWeighting::Curve::A)].data() - m_nFrom;
    const double* pItu = m_gain[static_cast<size_t>(NoiseWeighting::Curve::Itu468)].data() - m_nFrom;
    // The noise's bins between the lobes, weighted, and in each lobe's place
    // the noise around it, weighted. The lobes come in the order of
    // their bins and never overlap; the noise's bins are summed apart from
    // them, so that a tone far above the noise cannot drown it in rounding.
    double dNoise[kCurves] = {}, dFill[kCurves] = {};
    auto sumNoise = [&](int from, int to) {
        from = std::max(from, m_nFrom);
        to = std::min(to, m_nTo);
        // Two bins at a time into two sums each, which keeps the adds from
        // waiting on one another.
        double flat[2] = {}, a[2] = {}, itu[2] = {};
        int k = from;
        for (; k + 1 < to; k += 2) {
            for (int j = 0; j < 2; ++j) {
                flat[j] += pPower[k + j];
                a[j] += pA[k + j] * pPower[k + j];
                itu[j] += pItu[k + j] * pPower[k + j];
            }
        }
        if (k < to) {
            flat[0] += pPower[k];
            a[0] += pA[k] * pPower[k];
            itu[0] += pItu[k] * pPower[k];
        }
        dNoise[0] += flat[0] + flat[1];
        dNoise[1] += a[0] + a[1];
        dNoise[2] += itu[0] + itu[1];
    };
    int next = 0; // the first bin not yet summed
    for (int h = 0; h <= ToneComponents::kHarmonics; ++h) {
        if (c.lobeTo[h] <= c.lobeFrom[h])
            continue;
        sumNoise(next, c.lobeFrom[h]);
        next = c.lobeTo[h];
        const int from = std::max(c.lobeFrom[h], m_nFrom), to = std::min(c.lobeTo[h], m_nTo);
        if (from >= to)
            continue;
        const double dDensity = DensityAround(power, c, h);
        for (int k = from; k < to; ++k) {
            dFill[0] += dDensity;
            dFill[1] += dDensity * pA[k];
            dFill[2] += dDensity * pItu[k];
        }
    }
    sumNoise(next, m_nTo);
    report.noiseBandLowHz = m_dLowHz;
    report.noiseBandHighHz = m_dHighHz;
    const double dFundamental = c.component[1];
    for (int g = 0; g < kCurves; ++g) {
        const double dBand = dNoise[g] + dFill[g];
        WeightedNoise& w = report.weighted[static_cast<size_t>(g)];
        w.noiseDbfs = 10.0 * std::log10(2.0 * dBand);
        w.snrDb = 10.0 * std::log10(dFundamental / dBand);
    }
}
