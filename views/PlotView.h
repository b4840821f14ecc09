// SPDX-License-Identifier: GPL-3.0-or-later
// A layer view with a plot inside fixed margins, over a frequency axis with
// a dB scale: the spectrum window's and the frequency response window's
// views. It keeps the cursor column, which follows the mouse over the plot,
// and draws the grid pieces both share: a labelled frequency line and the dB
// lines with their labels on the left.
#pragma once

#include "platform/core/CString.h"
#include "platform/gdi/CDC.h"
#include "views/LayerView.h"

#include <cmath>

class CPlotView : public CLayerView {
  public:
    // The cursor's line down the plot.
    static constexpr COLORREF kCursorColor = RGB(90, 160, 255);

    // Pixels between the client area's edges and the plot's.
    struct Margins {
        int left;
        int top;
        int right;
        int bottom;
    };

    // The plot in the client area: inside the margins, at least 2 pixels
    // each way.
    RECT PlotRect() const;
    // The cursor at column x of the client area (−1: none); redraws.
    void SetCursor(int x);

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    explicit CPlotView(Margins margins) : m_margins(margins) {}
    // New margins, for a view whose picture changes its furniture.
    void SetMargins(const Margins& margins) { m_margins = margins; }
    // The cursor goes where the mouse is over the plot, and away beside it.
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);

    // "50", "2k", "12.5k".
    static CString FormatHz(double dHz);
    // A line down the plot at column x with its label centred under it
    // (kept inside the client area), in the pen and font selected into dc.
    void DrawFrequencyLine(CDC& dc, const RECT& rc, int x, double dHz) const;
    // Lines across the plot every 10 dB from dTopDb down over dRangeDb (20
    // dB over ranges above 120 dB), each labelled left of the plot; yOf
    // gives a level's row.
    template <typename YOf> void DrawLevelLines(CDC& dc, const RECT& rc, double dTopDb, double dRangeDb, YOf yOf) const
    {
        // On whole steps, so that 0 dB is always one of them when it shows,
        // whatever the top.
        const double dStep = dRangeDb > 120 ? 20.0 : 10.0;
        for (double d = std::floor(dTopDb / dStep + 1e-9) * dStep; d >= dTopDb - dRangeDb - 1e-9; d -= dStep)
            DrawLevelLine(dc, rc, yOf(d), d);
    }

    // The cursor's line down the plot in dc, when the cursor is over the
    // plot; whether it is.
    bool DrawCursorColumn(CDC& dc, const RECT& rc) const;

    int m_nCursorX = -1; // client column, −1: none

  private:
    void DrawLevelLine(CDC& dc, const RECT& rc, int y, double dDb) const;

    Margins m_margins;
};
