// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the log window ("记录"): the logged frequency against time
// in the upper plot (ppm of the first frequency on the left axis, Hz on the
// right) and the levels of both channels in dBFS in the lower one, over the
// whole log so far. Each plot's scale spans what it shows (at least 2 ppm
// and 10 dB), so a drift reads at any size. CLogWnd creates it and hands it
// its LogTrace after each row; it draws on a layer of its client area's size.
//
// Coordinates are pixels of the layer (= the client area). Each plot is a
// rectangle (FrequencyRect, LevelRect) inside the margins; within it
//   time:  x = left + seconds / lastSeconds * (width - 1)
//   value: y = top + (high - value) / (high - low) * (height - 1)
// rounded to the nearest pixel; a value that does not hold (NaN, -inf)
// breaks its line.
#pragma once

#include "app/instruments/LogTrace.h"
#include "views/LayerView.h"

#include <vector>

class CLogView : public CLayerView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kFrequencyColor = RGB(75, 230, 20);
    static constexpr COLORREF kLeftColor = RGB(230, 160, 20);
    static constexpr COLORREF kRightColor = RGB(40, 200, 230);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr int kLeftMargin = 52;
    static constexpr int kRightMargin = 64;
    static constexpr int kTopMargin = 16;
    static constexpr int kBottomMargin = 16;
    static constexpr int kGap = 22; // between the two plots

    // Copies the points and draws them; an empty trace clears the plots.
    void Show(const LogTrace& trace);
    void Redraw() override;

    RECT FrequencyRect() const;
    RECT LevelRect() const;
    // The scales drawn now (low, high), for tests.
    double PpmLow() const { return m_dPpmLow; }
    double PpmHigh() const { return m_dPpmHigh; }
    double DbLow() const { return m_dDbLow; }
    double DbHigh() const { return m_dDbHigh; }

  private:
    // The plots' scales from the points.
    void FitScales();
    template <typename Value> void DrawTrace(const RECT& rc, double dLow, double dHigh, COLORREF color, Value value);
    void DrawFrame(const RECT& rc, double dLow, double dHigh, const char* pszUnit, int nDecimals);

    std::vector<LogTrace::Point> m_points;
    double m_dPpmLow = -1, m_dPpmHigh = 1;
    double m_dDbLow = -60, m_dDbHigh = 0;
    double m_dReferenceHz = 0; // the frequency at 0 ppm; 0 when none is known
};
