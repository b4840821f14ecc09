// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum view's waterfall: the rows of colours it has shown, the
// newest on top and each older one a row lower, with the signal time each
// row's spectrum ends at; and what reads them, a time axis of seconds back
// from the newest row left of the plot and a colour bar under the frequency
// labels that gives the level of each colour. CDbSpectrumView owns one,
// hands it each new row and has it draw on its layer; both keep to the
// margins, so nothing of them covers a row.
//
// Coordinates: a row's pictures are the plot's size, row 0 at the plot's
// top; the axis and the bar are drawn in pixels of the view's layer around
// the plot rectangle the caller gives.
#pragma once

#include "platform/core/CString.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"

#include <functional>
#include <memory>
#include <vector>

class CWaterfall {
  public:
    // Pixels between the plot's bottom and the top of the colour bar (the
    // frequency labels lie between), the bar's height, and all the room
    // under the plot the labels, the bar and the bar's labels take.
    static constexpr int kBarGap = 20;
    static constexpr int kBarHeight = 8;
    static constexpr int kBelowPlot = 46;
    // Pixels between two of the time axis' labels, at the least.
    static constexpr int kTimeLabelSpacing = 32;

    // The colour of a level t of the way up the scale (0 its bottom, 1 its
    // top, beyond them clamped): black, blue, cyan, yellow, red, white.
    static COLORREF ColorAt(double t);

    // Forgets the rows: pictures of nWidth × nHeight pixels (the plot's),
    // all background.
    void Clear(int nWidth, int nHeight, COLORREF background);
    // A new top row: one colour a plot column (nWidth of them); dSeconds is
    // the signal time its spectrum ends at, in seconds from any start, not
    // less than the row before's.
    void PushRow(const std::vector<COLORREF>& colors, double dSeconds);
    // Rows shown so far, at most the plot's height.
    int Rows() const { return m_nRows; }
    // The signal time of the newest row; 0 before the first.
    double NewestSeconds() const { return m_nRows > 0 ? m_times[static_cast<size_t>(m_nHead)] : 0.0; }
    // Seconds between the newest row and row r (0 = the newest), r < Rows().
    double AgeOf(int r) const;

    // The rows into the plot rc of dc.
    void Draw(CDC& dc, const RECT& rc);
    // The time axis left of rc: "0 s" at the newest row, then "-1 s" and so
    // on on round steps where the rows' own times put them (not where a
    // steady pace would), each with a tick; only over the rows shown.
    // In the font selected into dc.
    void DrawTimeAxis(CDC& dc, const RECT& rc, COLORREF text, COLORREF tick) const;
    // The colour bar under rc, as wide as the plot: the scale's bottom
    // (dTopDb - dRangeDb, in the unit shown) at its left, the top at its
    // right, colorOf giving each level's colour; labelled on round steps of
    // the unit, which stands left of the labels. nViewWidth: the layer's
    // width, which the labels stay within.
    static void DrawColorBar(CDC& dc, const RECT& rc, int nViewWidth, double dTopDb, double dRangeDb,
                             const CString& unit, const std::function<COLORREF(double)>& colorOf, COLORREF text);

  private:
    // Two pictures taken in turn, the newer drawn from the older one lower.
    CDC m_dc[2];
    std::unique_ptr<CBitmap> m_pBitmap[2];
    int m_nNewer = 0;
    int m_nWidth = 0;  // pixels, the plot's
    int m_nHeight = 0; // pixels, the plot's; also the rows kept
    // The rows' times, seconds: a ring of m_nHeight, the newest at m_nHead.
    std::vector<double> m_times;
    int m_nHead = 0;
    int m_nRows = 0;
};
