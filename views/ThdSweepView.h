// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the "失真扫描" window: one figure of a distortion sweep's
// steps (THD+N, THD or one of H2..H5) against a logarithmic frequency axis
// from 20 Hz to 20 kHz, or against the played level (dBFS, or volts RMS at
// the output once it is calibrated), in dB or in % on one logarithmic scale
// from 0 dB (100 %) down kRangeDb; the 1 % THD+N level marked on a level
// sweep; and a cursor that reads the step nearest to it. CThdSweepWnd creates
// it and hands it the points as they come (ShowResult); it draws off screen
// on a layer of its client area's size and painting copies the layer.
//
// Coordinates are pixels of the layer (= the client area). The plot is the
// rectangle PlotRect(); within it
//   frequency: x = left + log10(f / 20) / log10(1000) * (width - 1)
//   level:     x = left + (L - from) / (to - from) * (width - 1)
//   figure:    y = top + -dB / kRangeDb * (height - 1)
// each rounded to the nearest pixel; values beyond the scale are drawn at
// its edge. A step without the figure (below its floor, above half the rate,
// overloaded or silent) breaks the line; one below its floor is drawn as a
// mark at its floor.
#pragma once

#include "analysis/ThdSweepResult.h"
#include "platform/core/CString.h"
#include "views/PlotView.h"

#include <optional>

class CThdSweepView : public CPlotView {
  public:
    enum class Figure { Thdn, Thd, H2, H3, H4, H5 };

    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kTraceColor = RGB(75, 230, 20);
    static constexpr COLORREF kFloorColor = RGB(120, 120, 120);
    static constexpr COLORREF kMarkColor = RGB(230, 160, 20);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr double kLowHz = 20.0;
    static constexpr double kHighHz = 20000.0;
    static constexpr double kRangeDb = 140;
    static constexpr int kLeftMargin = 52;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 16;
    static constexpr int kBottomMargin = 18;

    CThdSweepView() : CPlotView({kLeftMargin, kTopMargin, kRightMargin, kBottomMargin}) {}
    ~CThdSweepView() override = default;

    // The points to draw and the level axis' ends (dBFS) of a level sweep.
    void ShowResult(const ThdSweepResult& result, double dFromDbfs, double dToDbfs);
    // The figure drawn, in dB or in %.
    void SetFigure(Figure figure, bool bPercent);
    // Volts RMS at the output for a full-scale sine: the level axis in
    // volts; 0 keeps it in dBFS.
    void SetOutputVolts(double dVrmsAtFullScale);
    void Redraw() override;

    // The figure of a point in dB relative to the fundamental, NaN when it
    // has none; bBelowFloor says it is its floor.
    static double FigureDb(const ThdSweepPoint& p, Figure figure, bool* pBelowFloor = nullptr);
    // "THD+N 0.123 %" or "THD+N -58.2 dB", "<…" below the floor, "—" for none.
    static CString FigureText(const ThdSweepPoint& p, Figure figure, bool bPercent);
    int XOf(const ThdSweepPoint& p) const;
    int XOfLevel(double dDbfs) const;
    int YOfDb(double dDb) const;
    // The point nearest to column x; null without points.
    const ThdSweepPoint* PointAt(int x) const;
    // The cursor's read-out above the plot; empty without a cursor.
    const CString& CursorText() const { return m_strCursor; }
    const ThdSweepResult& Result() const { return m_result; }

  private:
    void DrawGrid(const RECT& rc);
    void DrawTrace();
    void DrawOnePercent(const RECT& rc);
    CString LevelText(double dDbfs) const;

    ThdSweepResult m_result;
    double m_dFromDbfs = -60;
    double m_dToDbfs = 0;
    Figure m_figure = Figure::Thdn;
    bool m_bPercent = false;
    double m_dVolts = 0;
    CString m_strCursor;
};
