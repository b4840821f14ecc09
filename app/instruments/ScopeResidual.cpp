// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ScopeResidual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far the fit's residual over its stretch may stand above the analysis'
// THD+N before the stretch is taken not to hold one steady tone.
constexpr double kSteadyDb = 6.0;

} // namespace

// A stretch that holds the tone's start, a change of level or frequency or
// a break fits no one sine: its residual stands well above the THD+N the
// analysis read in the stretch's newest part, and would show the change
// rather than the distortion.
bool CScopeResidual::Steady(const SineFit::Result& fit, const std::vector<float>& y, const ToneReport& report)
{
    m_scratch.resize(y.size());
    SineFit::Residual(fit, y.data(), y.size(), 0.0, m_scratch.data());
    double dSquares = 0;
    for (float v : m_scratch)
        dSquares += static_cast<double>(v) * v;
    const double dLevelDb =
        10.0 * std::log10(dSquares / static_cast<double>(y.size()) / (fit.amplitude * fit.amplitude / 2.0));
    return dLevelDb <= report.thdnDb + kSteadyDb;
}

bool CScopeResidual::Make(const CScopeAcquisition& acquisition, const CScopeAcquisition::Cut& cut, int nChannel,
                          int nRate, std::vector<float>& rOut)
{
    rOut.clear();
    m_fit = SineFit::Result{};
    m_dLevelDb = std::numeric_limits<double>::quiet_NaN();
    const int ch = nChannel == 1 ? 1 : 0;
    const std::vector<float>& x = cut.channels[ch];
    if (x.empty() || nRate <= 0)
        return false;
    // The stretch to fit on: the cut's frames, or kMinFit about their
    // middle, ending no later than the newest frame held.
    const auto n = static_cast<int64_t>(x.size());
    const int64_t length = std::max<int64_t>(n, kMinFit);
    const auto total = static_cast<int64_t>(acquisition.Total());
    const int64_t from = std::min(cut.first + n / 2 - length / 2, total - length);
    const int margin = CScopeAcquisition::kMargin;
    if (!acquisition.CutSweep(static_cast<double>(from + margin), static_cast<double>(length - 2 * margin - 2),
                              m_stretch))
        return false;
    const std::vector<float>& y = m_stretch.channels[ch];
    if (y.size() < static_cast<size_t>(ToneAnalyzer::kMinWindow))
        return false;
    // The tone analysis over the stretch's newest power of two (up to its
    // standard window) gives the fit its start.
    int nWindow = ToneAnalyzer::kMinWindow;
    while (nWindow * 2 <= static_cast<int>(std::min<size_t>(y.size(), ToneAnalyzer::kStandardWindow)))
        nWindow *= 2;
    const ToneReport report = m_analyzer.Analyze(y.data() + (y.size() - static_cast<size_t>(nWindow)), nWindow, nRate);
    if (!report.tone)
        return false;
    const SineFit::Result fit = SineFit::Fit(y.data(), y.size(), nRate, report.frequencyHz);
    if (!fit.ok || !Steady(fit, y, report))
        return false;
    m_fit = fit;
    rOut.resize(x.size());
    SineFit::Residual(fit, x.data(), x.size(), static_cast<double>(cut.first - m_stretch.first), rOut.data());
    double dSquares = 0;
    const int64_t sweepFrom = std::max(cut.sweepFrom - cut.first, int64_t{0});
    const int64_t sweepTo = std::min(cut.sweepTo - cut.first, n);
    for (int64_t k = sweepFrom; k < sweepTo; ++k)
        dSquares += static_cast<double>(rOut[static_cast<size_t>(k)]) * rOut[static_cast<size_t>(k)];
    if (sweepTo > sweepFrom && fit.amplitude > 0)
        m_dLevelDb = 10.0 * std::log10(dSquares / static_cast<double>(sweepTo - sweepFrom) /
                                       (fit.amplitude * fit.amplitude / 2.0));
    return true;
}
