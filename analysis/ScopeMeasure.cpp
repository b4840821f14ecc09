// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ScopeMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the record rises (or, with sign -1, falls) through y, armed each
// time it has been below y - hysteresis (above y + hysteresis);
// straight-line interpolation between the two samples.
std::vector<double> Crossings(const float* p, size_t n, double y, double hysteresis, double sign = 1.0)
{
    std::vector<double> out;
    bool bArmed = false;
    y *= sign;
    for (size_t i = 1; i < n; ++i) {
        const double a = sign * p[i - 1], b = sign * p[i];
        if (a <= y - hysteresis)
            bArmed = true;
        if (bArmed && a < y && b >= y) {
            out.push_back(static_cast<double>(i - 1) + (y - a) / (b - a));
            bArmed = false;
        }
    }
    return out;
}

} // namespace

ScopeMeasurements MeasureRecord(const float* pSamples, size_t nFrames, double dRate)
{
    ScopeMeasurements m{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    if (pSamples == nullptr || nFrames == 0 || !(dRate > 0))
        return m;
    const auto [pMin, pMax] = std::minmax_element(pSamples, pSamples + nFrames);
    const double lo = *pMin, hi = *pMax;
    m.vpp = hi - lo;

    // Whole periods between the first and the last rising crossing of the
    // middle, so that a part of a cycle does not pull the mean and RMS.
    // Two periods on screen can hold only one rising crossing when the
    // sweep starts just after one: then the falling ones count.
    std::vector<double> mid;
    if (m.vpp > 0) {
        mid = Crossings(pSamples, nFrames, (lo + hi) / 2, m.vpp / 10);
        if (mid.size() < 2)
            mid = Crossings(pSamples, nFrames, (lo + hi) / 2, m.vpp / 10, -1.0);
    }
    size_t first = 0, last = nFrames;
    if (mid.size() >= 2) {
        const double span = mid.back() - mid.front();
        m.periodS = span / static_cast<double>(mid.size() - 1) / dRate;
        m.frequencyHz = 1.0 / m.periodS;
        first = static_cast<size_t>(std::ceil(mid.front()));
        last = static_cast<size_t>(std::ceil(mid.back()));
    }
    double sum = 0, sumSquares = 0;
    for (size_t i = first; i < last; ++i) {
        sum += pSamples[i];
        sumSquares += static_cast<double>(pSamples[i]) * pSamples[i];
    }
    const double count = static_cast<double>(last - first);
    m.mean = sum / count;
    m.vrms = std::sqrt(sumSquares / count);

    // Rise time: from each rising crossing of 10 % to the next of 90 %,
    // averaged over the whole edges shown.
    if (m.vpp > 0) {
        const std::vector<double> low = Crossings(pSamples, nFrames, lo + 0.1 * m.vpp, m.vpp / 20);
        const std::vector<double> high = Crossings(pSamples, nFrames, lo + 0.9 * m.vpp, m.vpp / 20);
        double total = 0;
        int edges = 0;
        size_t j = 0;
        for (size_t i = 0; i < low.size(); ++i) {
            while (j < high.size() && high[j] <= low[i])
                ++j;
            if (j == high.size())
                break;
            // The edge ends before the signal comes back to 10 %.
            if (i + 1 < low.size() && low[i + 1] < high[j])
                continue;
            total += high[j] - low[i];
            ++edges;
        }
        if (edges > 0)
            m.riseTimeS = total / edges / dRate;
    }
    return m;
}
