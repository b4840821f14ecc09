// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the spectrum window's octave analyser: one bar a band, from
// the scale's bottom up to the band's level, with the bands' nominal
// frequencies under them, the dB scale on the left (the unit above it), the
// overall level and the average's time above the plot, and a cursor that
// reads the band under the mouse. Bands below the first resolved one (where
// a tone spreads into its neighbours) are drawn dimmer. CSpectrumWnd creates
// it and hands it each new average (ShowBands); it draws on a layer of its
// client area's size and painting copies the layer.
//
// Coordinates: the plot is PlotRect(), the bands share its width equally
// from left to right; a level's row is top + (topDb - level) / rangeDb *
// (height - 1), levels beyond the scale drawn at its edge.
#pragma once

#include "platform/core/CString.h"
#include "views/PlotView.h"

#include <string>
#include <vector>

class COctaveBandView : public CPlotView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kBarColor = RGB(75, 230, 20);
    static constexpr COLORREF kDimBarColor = RGB(40, 110, 15);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr int kLeftMargin = 52;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 10;
    static constexpr int kBottomMargin = 18;

    COctaveBandView() : CPlotView({kLeftMargin, kTopMargin, kRightMargin, kBottomMargin}) {}
    ~COctaveBandView() override = default;

    // The dB scale in the unit shown.
    void SetScale(double dTopDb, double dRangeDb);
    // The bands' labels, their levels in `unit` (-inf for none), the first
    // resolved band, and the line above the plot (overall level, time).
    void ShowBands(const std::vector<std::string>& labels, const std::vector<double>& levels, size_t nFirstResolved,
                   const CString& unit, const CString& summary);
    // Forgets the bars (a new band set, a reset).
    void Clear();

    double TopDb() const { return m_dTopDb; }
    const CString& SummaryText() const { return m_strSummary; }
    const CString& CursorText() const { return m_strCursor; }
    // The band under client column x, or -1.
    int BandAt(int x) const;
    // The row of a level in the plot (clamped to the scale).
    int YOf(const RECT& rc, double dDb) const;

    void Redraw() override;

  private:
    void DrawBars(const RECT& rc);
    void DrawLabels(const RECT& rc);

    std::vector<std::string> m_labels;
    std::vector<double> m_levels;
    size_t m_nFirstResolved = 0;
    double m_dTopDb = 0;
    double m_dRangeDb = 120;
    CString m_strUnit = "dBFS";
    CString m_strSummary;
    CString m_strCursor;
};
