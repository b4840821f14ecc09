// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/LogView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>

namespace {

// low and high widened about their middle to at least dMinSpan, with a
// little room above and below.
void Widen(double& rLow, double& rHigh, double dMinSpan)
{
    // Equal values still get a scale: low = high = 3 with dMinSpan 2 gives mid 3 and span 2.2, so
    // 1.9 to 4.1. DrawTrace divides by this span, so it must not be zero.
    const double mid = (rLow + rHigh) / 2;
    const double span = std::max(rHigh - rLow, dMinSpan) * 1.1;
    rLow = mid - span / 2;
    rHigh = mid + span / 2;
}

} // namespace

void CLogView::Show(const LogTrace& trace)
{
    m_points = trace.Points();
    // Fitted before Redraw, which takes the scales and the reference frequency as they stand.
    FitScales();
    Redraw();
}

RECT CLogView::FrequencyRect() const
{
    // At 200 pixels high, 200 - 16 - 16 - 22 leaves 146, so this plot runs from 16 to 89 and the
    // lower one from 111 to 184. The floor of 4 leaves each plot two rows in a tiny window, so
    // DrawTrace's pixel spans stay positive.
    const int nPlots = std::max(m_nHeight - kTopMargin - kBottomMargin - kGap, 4);
    return RECT{kLeftMargin, kTopMargin, std::max(m_nWidth - kRightMargin, kLeftMargin + 2), kTopMargin + nPlots / 2};
}

RECT CLogView::LevelRect() const
{
    // Built on the upper plot so that both share left and right edges and a moment has the same x
    // in each. An odd spare row falls to this plot.
    const RECT top = FrequencyRect();
    return RECT{top.left, top.bottom + kGap, top.right,
                std::max<int>(m_nHeight - kBottomMargin, top.bottom + kGap + 2)};
}

void CLogView::FitScales()
{
    // Low starts above high, so the first finite value sets both; if none comes they stay crossed,
    // which the tests after the loop detect.
    double ppmLow = INFINITY, ppmHigh = -INFINITY, dbLow = INFINITY, dbHigh = -INFINITY;
    m_dReferenceHz = 0;
    for (const LogTrace::Point& p : m_points) {
        if (std::isfinite(p.ppm)) {
            ppmLow = std::min(ppmLow, p.ppm);
            ppmHigh = std::max(ppmHigh, p.ppm);
            // The first point with both figures gives the frequency at 0 ppm: 1000.01 Hz at 10 ppm
            // comes to 1000 Hz. Redraw turns the ppm scale back into Hz with it.
            if (m_dReferenceHz == 0 && std::isfinite(p.hz))
                m_dReferenceHz = p.hz / (1 + p.ppm * 1e-6);
        }
        // Silence (-inf) is left out, as it would make the scale infinite.
        for (double db : p.dbfs)
            if (std::isfinite(db)) {
                dbLow = std::min(dbLow, db);
                dbHigh = std::max(dbHigh, db);
            }
    }
    // Without a tone the scale is centred on 0 and Widen makes it -1.1 to 1.1 ppm; without any
    // level it becomes -63 to 3 dBFS.
    if (ppmLow > ppmHigh)
        ppmLow = ppmHigh = 0;
    if (dbLow > dbHigh)
        dbLow = -60, dbHigh = 0;
    Widen(ppmLow, ppmHigh, 2);
    Widen(dbLow, dbHigh, 10);
    m_dPpmLow = ppmLow, m_dPpmHigh = ppmHigh, m_dDbLow = dbLow, m_dDbHigh = dbHigh;
}

void CLogView::Redraw()
{
    // Points and scales set by Show stay in the members, so a Redraw once the layer exists draws
    // them.
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    m_dcLayer.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    CFont font;
    font.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    const RECT top = FrequencyRect(), bottom = LevelRect();
    m_dcLayer.SetTextColor(kTextColor);
    DrawFrame(top, m_dPpmLow, m_dPpmHigh, "ppm", 2);
    DrawFrame(bottom, m_dDbLow, m_dDbHigh, "dBFS", 1);
    m_dcLayer.SetTextColor(kFrequencyColor);
    m_dcLayer.TextOut(top.left, 2, "频率");
    m_dcLayer.SetTextColor(kLeftColor);
    m_dcLayer.TextOut(bottom.left, top.bottom + 6, "左");
    m_dcLayer.SetTextColor(kRightColor);
    m_dcLayer.TextOut(bottom.left + 20, top.bottom + 6, "右");
    // Hz on the right of the frequency plot, at its top and bottom.
    m_dcLayer.SetTextColor(kFrequencyColor);
    // With a reference of 1000 Hz, a scale end at 1.1 ppm is labelled 1000.001 Hz. Without a
    // reference the Hz labels are left out.
    if (m_dReferenceHz > 0)
        for (const double ppm : {m_dPpmHigh, m_dPpmLow}) {
            CString label;
            label.Format("%.3f Hz", m_dReferenceHz * (1 + ppm * 1e-6));
            m_dcLayer.TextOut(top.right + 4, ppm == m_dPpmHigh ? top.top : top.bottom - 12, label);
        }
    // The traces come after the frames and so lie over them; where both channels coincide, the
    // right one covers the left.
    DrawTrace(top, m_dPpmLow, m_dPpmHigh, kFrequencyColor, [](const LogTrace::Point& p) { return p.ppm; });
    DrawTrace(bottom, m_dDbLow, m_dDbHigh, kLeftColor, [](const LogTrace::Point& p) { return p.dbfs[0]; });
    DrawTrace(bottom, m_dDbLow, m_dDbHigh, kRightColor, [](const LogTrace::Point& p) { return p.dbfs[1]; });
    // Time along the bottom: the log's start and its newest row.
    m_dcLayer.SetTextColor(kTextColor);
    if (!m_points.empty()) {
        CString last;
        last.Format("%.1f s", m_points.back().seconds);
        const SIZE size = m_dcLayer.GetTextExtent(last);
        m_dcLayer.TextOut(bottom.right - size.cx, bottom.bottom + 2, last);
        m_dcLayer.TextOut(bottom.left, bottom.bottom + 2, "0 s");
    }
    // The font is a local object, so it must leave the layer's context before it is destroyed.
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CLogView::DrawFrame(const RECT& rc, double dLow, double dHigh, const char* pszUnit, int nDecimals)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kGridColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // The right and bottom edges lie one pixel beyond the last column and row that DrawTrace uses;
    // the left and top edges share theirs with the trace.
    m_dcLayer.MoveTo(rc.left, rc.top);
    m_dcLayer.LineTo(rc.right, rc.top);
    m_dcLayer.LineTo(rc.right, rc.bottom);
    m_dcLayer.LineTo(rc.left, rc.bottom);
    m_dcLayer.LineTo(rc.left, rc.top);
    m_dcLayer.SelectObject(pOld);
    for (const double v : {dHigh, dLow}) {
        CString label;
        label.Format("%.*f", nDecimals, v);
        const SIZE size = m_dcLayer.GetTextExtent(label);
        m_dcLayer.TextOut(rc.left - size.cx - 4, v == dHigh ? rc.top : rc.bottom - size.cy, label);
    }
    const SIZE size = m_dcLayer.GetTextExtent(pszUnit);
    m_dcLayer.TextOut(rc.left - size.cx - 4, (rc.top + rc.bottom - size.cy) / 2, pszUnit);
}

template <typename Value>
void CLogView::DrawTrace(const RECT& rc, double dLow, double dHigh, COLORREF color, Value value)
{
    if (m_points.empty())
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, color);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // A log whose only row is at 0 s would otherwise divide 0 by 0.
    const double dLast = std::max(m_points.back().seconds, 1e-9);
    const int w = rc.right - rc.left - 1, h = rc.bottom - rc.top - 1;
    bool bStarted = false;
    for (const LogTrace::Point& p : m_points) {
        const double v = value(p);
        if (!std::isfinite(v)) {
            // The next finite point then begins a new line instead of bridging the gap.
            bStarted = false;
            continue;
        }
        // With left 52 and w 399, 5 s of 10 s gives 199.5, rounded to 200, so x = 252.
        const int x = rc.left + static_cast<int>(std::lround(p.seconds / dLast * w));
        // Pixel rows grow downwards, so the distance is taken from dHigh: with top 16, h 72 and a
        // scale of -1.1 to 1.1, the value 0 falls on y = 52.
        const int y = rc.top + static_cast<int>(std::lround((dHigh - v) / (dHigh - dLow) * h));
        // MoveTo draws nothing, so a lone point between two gaps shows only through the SetPixel
        // below.
        if (bStarted)
            m_dcLayer.LineTo(x, y);
        else
            m_dcLayer.MoveTo(x, y);
        // LineTo leaves out its last pixel: put it in.
        m_dcLayer.SetPixel(x, y, color);
        bStarted = true;
    }
    m_dcLayer.SelectObject(pOld);
}
