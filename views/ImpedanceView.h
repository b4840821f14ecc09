// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the impedance window "阻抗": a device's |Z| in ohms against
// a logarithmic frequency axis from 10 Hz to 20 kHz, on a logarithmic or a
// linear ohm scale (labelled left), and its phase in degrees from -90 to
// +90 on a second scale (labelled right); a cursor that reads the point
// nearest to it (frequency, ohms and degrees). CImpedanceWnd creates it and
// hands it each curve (ShowCurve); it draws off screen on a layer of its
// client area's size and painting copies the layer.
//
// Coordinates are pixels of the layer (= the client area). The plot is the
// rectangle PlotRect(); within it
//   frequency: x = left + log10(f / 10) / log10(2000) * (width - 1)
//   ohms, log: y = bottom - 1 - log10(Z / low) / log10(high / low) * (height - 1)
//   ohms, lin: y = bottom - 1 - (Z - low) / (high - low) * (height - 1)
//   degrees:   y = bottom - 1 - (deg + 90) / 180 * (height - 1)
// each rounded to the nearest pixel, values beyond a scale drawn at its
// edge. The ohm scale's ends follow the curve (FitScale).
#pragma once

#include "analysis/ThieleSmall.h"
#include "platform/core/CString.h"
#include "views/PlotView.h"

#include <vector>

class CImpedanceView : public CPlotView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kOhmsColor = RGB(75, 230, 20);
    static constexpr COLORREF kPhaseColor = RGB(230, 160, 20);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr double kLowHz = 10.0;
    static constexpr double kHighHz = 20000.0;
    static constexpr int kLeftMargin = 44;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 34;
    static constexpr int kBottomMargin = 18;

    CImpedanceView() : CPlotView({kLeftMargin, kTopMargin, kRightMargin, kBottomMargin}) {}
    ~CImpedanceView() override = default;

    // The curve to draw (sorted by frequency); empty: none.
    void ShowCurve(const std::vector<ThieleSmall::Point>& curve);
    // A logarithmic (true) or a linear ohm scale.
    void SetLogOhms(bool bLog);
    bool LogOhms() const { return m_bLogOhms; }
    void Redraw() override;

    int XOfHz(double dHz) const;
    int YOfOhms(double dOhms) const;
    int YOfDegrees(double dDeg) const;
    // The ohm scale's ends, ohms.
    double LowOhms() const { return m_dLowOhms; }
    double HighOhms() const { return m_dHighOhms; }
    // The point nearest to column x; null without points.
    const ThieleSmall::Point* PointAt(int x) const;
    // The cursor's read-out above the plot; empty without a cursor.
    const CString& CursorText() const { return m_strCursor; }

  private:
    // The ohm scale around the curve: decades (log) or a round top from 0
    // (linear).
    void FitScale();
    void DrawGrid(const RECT& rc);
    void DrawTraces();

    std::vector<ThieleSmall::Point> m_curve;
    bool m_bLogOhms = true;
    double m_dLowOhms = 1;    // ohms at the plot's bottom
    double m_dHighOhms = 100; // at its top
    CString m_strCursor;
};
