// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the frequency response window: a Bode plot of a measured
// response over a logarithmic frequency axis from 20 Hz to 20 kHz, its
// magnitude in dB against the left axis and its phase in degrees against
// the right one, the 2nd and 3rd harmonics on request, and a cursor that
// reads frequency, dB and degrees where the mouse is. CResponseWnd creates
// it and hands it each result (ShowResponse); it draws off screen on a layer
// of its client area's size and painting copies the layer.
//
// Coordinates are pixels of the layer (= the client area). The plot is the
// rectangle PlotRect(); within it
//   frequency: x = left + log10(f / 20) / log10(1000) * (width - 1)
//   magnitude: y = top + (topDb - dB) / rangeDb * (height - 1)
//   phase:     y = top + (180 - degrees) / 360 * (height - 1)
//   harmonic:  drawn at magnitude + h2 (or h3) dB on the magnitude scale,
//              that is the harmonic's own level through the system
// each rounded to the nearest pixel; values beyond the scale are drawn at
// its edge. Points are joined by straight lines; a phase that wraps from
// one edge to the other, or a missing (NaN) value, breaks its line.
#pragma once

#include "analysis/SweepResponse.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "views/PlotView.h"

#include <memory>
#include <vector>

class CResponseView : public CPlotView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kMinorGridColor = RGB(38, 38, 38);
    static constexpr COLORREF kMagnitudeColor = RGB(75, 230, 20);
    static constexpr COLORREF kPhaseColor = RGB(230, 160, 20);
    static constexpr COLORREF kH2Color = RGB(230, 60, 200);
    static constexpr COLORREF kH3Color = RGB(40, 200, 230);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr double kLowHz = 20.0;
    static constexpr double kHighHz = 20000.0;
    // Margins of the plot in the client area, pixels.
    static constexpr int kLeftMargin = 44;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 40;
    static constexpr int kBottomMargin = 18;

    CResponseView() : CPlotView({kLeftMargin, kTopMargin, kRightMargin, kBottomMargin}) {}
    ~CResponseView() override = default;

    // The magnitude scale: dB at the top of the plot and the range down to
    // its bottom (at least 10 dB). Grid lines every 10 dB (20 over ranges
    // above 120 dB) from the top.
    void SetScale(double dTopDb, double dRangeDb);
    // Copies the points (ascending in frequency) and draws them; an empty
    // list clears the plot.
    void ShowResponse(const std::vector<ResponsePoint>& points);
    // Which traces are drawn: the magnitude, the phase, the two harmonics.
    void SetTraces(bool bMagnitude, bool bPhase, bool bDistortion);
    void Redraw() override;

    // The frequency at a column of the plot (the mapping above, inverted).
    double FrequencyAt(int x) const;
    // The point nearest to a frequency on the log axis; null without points.
    const ResponsePoint* PointAt(double dHz) const;
    int XOf(double dHz) const;
    int YOfDb(double dDb) const;
    int YOfDegrees(double dDeg) const;

    // The cursor's read-out above the plot: "光标 f Hz  m dB  p°" (and the
    // harmonics while they are shown); empty without a cursor.
    const CString& CursorText() const { return m_strCursor; }
    double TopDb() const { return m_dTopDb; }
    double RangeDb() const { return m_dRangeDb; }
    const std::vector<ResponsePoint>& Points() const { return m_points; }

  private:
    void DrawGrid(const RECT& rc);
    // Which colour is which trace, above the plot beside the unit: the
    // magnitude, and the phase and harmonics while they show.
    void DrawLegend();
    // One trace: value(point) gives its y, NaN for none; bWraps breaks the
    // line where it jumps by more than half the plot (a phase wrap).
    template <typename Value> void DrawTrace(COLORREF color, Value value, bool bWraps);
    double m_dTopDb = 10;
    double m_dRangeDb = 60;
    bool m_bMagnitude = true;
    bool m_bPhase = true;
    bool m_bDistortion = false;
    std::vector<ResponsePoint> m_points;
    CString m_strCursor;
};
