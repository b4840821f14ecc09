// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ScopeResidual.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (!fit.ok)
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
