// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's residual trace ("残差"): one channel of a sweep less
// its fundamental and DC, the distortion and noise alone, as a distortion
// analyser's notch output shows them. The fundamental is fitted on the
// samples (SineFit, started from the tone analysis' frequency) over the
// sweep or, for a short sweep, a longer stretch of the history around it,
// and subtracted over the sweep's frames. The oscilloscope window (CScopeWnd)
// owns it and calls it for each sweep it shows while the trace is on, on
// the user-interface thread.
#pragma once

#include "analysis/SineFit.h"
#include "analysis/ToneAnalyzer.h"
#include "app/instruments/ScopeAcquisition.h"

#include <vector>

class CScopeResidual {
  public:
    // The gains the trace can be shown at over its channel's scale.
    static constexpr int kGains[] = {1, 10, 100, 1000};
    // The least stretch the fundamental is fitted on, frames: a few
    // periods of 20 Hz at 48000 Hz, and room for the tone analysis.
    static constexpr int kMinFit = 16384;

    // The residual of channel nChannel over all of cut's frames (margins
    // included) into rOut, fitted on what acquisition still holds around
    // them; false, with rOut empty, when no tone stands out there or the fit
    // does not settle, or when the stretch holds no one steady tone (its
    // start, a change, a break).
    bool Make(const CScopeAcquisition& acquisition, const CScopeAcquisition::Cut& cut, int nChannel, int nRate,
              std::vector<float>& rOut);
    // The last fit made (ok false when the last Make failed).
    const SineFit::Result& LastFit() const { return m_fit; }
    // The last residual's RMS over the sweep's own frames in dB relative to
    // the fitted fundamental: the THD+N a notch would read; NaN for none.
    double LevelDb() const { return m_dLevelDb; }

  private:
    bool Steady(const SineFit::Result& fit, const std::vector<float>& y, const ToneReport& report);

    ToneAnalyzer m_analyzer;
    SineFit::Result m_fit;
    double m_dLevelDb = 0;
    CScopeAcquisition::Cut m_stretch; // kept to spare allocations
    std::vector<float> m_scratch;
};
