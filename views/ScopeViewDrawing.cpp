// SPDX-License-Identifier: GPL-3.0-or-later
// CScopeView, second part: the picture, made anew into the view's layer for
// each record, setting or cursor: the grid (drawn once a size), the traces,
// the X-Y figure, the key, the markers and the cursors.
#include "views/ScopeView.h"

#include "platform/core/NumberText.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>
#include <memory>

void CScopeView::Redraw()
{
    if (m_dcLayer.GetSafeHdc() == nullptr || m_nHolds > 0)
        return;
    const RECT rc = PlotRect();
    // The grid changes only with the size: drawn once into a picture of its
    // own and copied from there.
    if (!m_bGridDrawn) {
        if (m_dcGrid.GetSafeHdc() == nullptr)
            m_dcGrid.CreateCompatibleDC(nullptr);
        // The new bitmap goes in before the old one is freed.
        auto pBitmap = std::make_unique<CBitmap>();
        pBitmap->CreateCompatibleBitmap(&m_dcGrid, m_nWidth, m_nHeight);
        m_dcGrid.SelectObject(pBitmap.get());
        m_pGridBitmap = std::move(pBitmap);
        m_dcGrid.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
        DrawGrid(m_dcGrid, rc);
        m_bGridDrawn = true;
    }
    m_dcLayer.BitBlt(0, 0, m_nWidth, m_nHeight, &m_dcGrid, 0, 0, SRCCOPY);
    // One font for the view's life: its face keeps the texts it has laid out.
    if (m_font.m_hObject == nullptr)
        m_font.CreatePointFont(80, "Arial");
    CFont& font = m_font;
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    if (m_bXY) {
        DrawXY(rc);
    } else {
        for (int ch = 0; ch < 3; ++ch)
            if (m_channels[ch].shown)
                DrawTrace(rc, ch);
        DrawMarkers(rc);
        DrawCursors(rc);
    }
    m_dcLayer.SetTextColor(kTextColor);
    m_dcLayer.TextOut(rc.left, 2, m_strHeadline);
    DrawKey(rc);
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CScopeView::DrawGrid(CDC& dc, const RECT& rc)
{
    CPen grid, axis;
    grid.CreatePen(PS_DOT, 1, kGridColor);
    axis.CreatePen(PS_SOLID, 1, kAxisColor);
    CPen* pOld = dc.SelectObject(&grid);
    const int w = rc.right - rc.left - 1, h = rc.bottom - rc.top - 1;
    if (m_bXY) {
        // Divisions as wide as they are high, from the middle out, so that a
        // circle comes out round.
        const double d = static_cast<double>(h) / kDivisionsY;
        for (int i = -static_cast<int>(w / 2 / d); i <= static_cast<int>(w / 2 / d); ++i) {
            const int x = rc.left + static_cast<int>(std::lround(w / 2.0 + i * d));
            dc.SelectObject(i == 0 ? &axis : &grid);
            dc.MoveTo(x, rc.top);
            dc.LineTo(x, rc.bottom);
        }
    } else {
        for (int i = 0; i <= kDivisionsX; ++i) {
            const int x = rc.left + static_cast<int>(std::lround(static_cast<double>(i) * w / kDivisionsX));
            dc.SelectObject(i == kDivisionsX / 2 ? &axis : &grid);
            dc.MoveTo(x, rc.top);
            dc.LineTo(x, rc.bottom);
        }
    }
    for (int i = 0; i <= kDivisionsY; ++i) {
        const int y = rc.top + static_cast<int>(std::lround(static_cast<double>(i) * h / kDivisionsY));
        dc.SelectObject(i == kDivisionsY / 2 ? &axis : &grid);
        dc.MoveTo(rc.left, y);
        dc.LineTo(rc.right, y);
    }
    dc.SelectObject(pOld);
}

void CScopeView::DrawTrace(const RECT& rc, int nChannel)
{
    const std::vector<float>& x = m_record[nChannel];
    if (x.empty() || !(m_dRate > 0))
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTraceColors[nChannel]);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    const int w = rc.right - rc.left;
    const double samplesPerColumn = kDivisionsX * m_dTimebase * m_dRate / std::max(1, w - 1);
    const long n = static_cast<long>(x.size());
    if (samplesPerColumn <= 1.0) {
        DrawInterpolated(rc, nChannel, samplesPerColumn);
        m_dcLayer.SelectObject(pOld);
        return;
    }
    bool bStarted = false;
    for (int col = 0; col < w; ++col) {
        const double pos = m_dFirst + col * samplesPerColumn;
        // Many samples to a column: from the least to the greatest of them,
        // joined to the column before.
        const long k0 = std::max(0L, static_cast<long>(std::floor(pos)));
        const long k1 = std::min(n, static_cast<long>(std::floor(pos + samplesPerColumn)) + 1);
        if (k0 >= k1)
            continue;
        const auto [pLo, pHi] = std::minmax_element(x.begin() + k0, x.begin() + k1);
        const int yTop = YOf(nChannel, *pHi), yBottom = YOf(nChannel, *pLo);
        if (!bStarted)
            m_dcLayer.MoveTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k0)]));
        m_dcLayer.LineTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k0)]));
        m_dcLayer.MoveTo(rc.left + col, yTop);
        m_dcLayer.LineTo(rc.left + col, yBottom + 1);
        m_dcLayer.MoveTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k1 - 1)]));
        bStarted = true;
    }
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawInterpolated(const RECT& rc, int nChannel, double samplesPerColumn)
{
    // Fewer samples than columns: the band-limited signal between them, one
    // point a column, each joined to the one before and drawn itself (a line
    // leaves out its last point, and the next line starts on it).
    const std::vector<float>& x = m_record[nChannel];
    const long n = static_cast<long>(x.size());
    const int w = rc.right - rc.left;
    m_points.clear();
    for (int col = 0; col < w; ++col) {
        const double pos = m_dFirst + col * samplesPerColumn;
        if (pos < 0 || pos > n - 1)
            continue;
        m_points.push_back(POINT{rc.left + col, YOf(nChannel, Interpolate(x, pos))});
    }
    if (m_points.empty())
        return;
    if (m_points.size() > 1)
        m_dcLayer.Polyline(m_points.data(), static_cast<int>(m_points.size()));
    m_dcLayer.SetPixel(m_points.back().x, m_points.back().y, kTraceColors[nChannel]);
}

void CScopeView::DrawXY(const RECT& rc)
{
    const std::vector<float>& l = m_record[0];
    const std::vector<float>& r = m_record[1];
    const size_t n = std::min(l.size(), r.size());
    if (n == 0)
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTraceColors[0]);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // Left across on divisions as wide as the vertical ones are high (the
    // grid's in XY), so that equal channels at equal scales draw a circle
    // round and a line at 45 degrees.
    const double w = rc.right - rc.left - 1;
    const double d = static_cast<double>(rc.bottom - rc.top - 1) / kDivisionsY;
    const Channel& cl = m_channels[0];
    auto xOf = [&](double v) {
        const double x = rc.left + w / 2 + (v / cl.fsPerDiv + cl.offsetDiv) * d;
        return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
    };
    m_dcLayer.MoveTo(xOf(l[0]), YOf(1, r[0]));
    for (size_t k = 1; k < n; ++k)
        m_dcLayer.LineTo(xOf(l[k]), YOf(1, r[k]));
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawKey(const RECT& rc)
{
    // Which colour is which channel, at the right above the plot; in XY the
    // left channel runs across and the right one up.
    const char* const names[2][2] = {{"左", "右"}, {"X 左", "Y 右"}};
    int x = rc.right;
    if (!m_bXY && m_channels[kResidual].shown && !m_record[kResidual].empty()) {
        const CString text = ResidualKey();
        x -= m_dcLayer.GetTextExtent(text).cx;
        m_dcLayer.SetTextColor(kTraceColors[kResidual]);
        m_dcLayer.TextOut(x, 2, text);
        x -= 10;
    }
    for (int ch = 1; ch >= 0; --ch) {
        if (!m_bXY && !m_channels[ch].shown)
            continue;
        const char* text = names[m_bXY ? 1 : 0][ch];
        x -= m_dcLayer.GetTextExtent(text).cx;
        m_dcLayer.SetTextColor(kTraceColors[m_bXY ? 0 : ch]);
        m_dcLayer.TextOut(x, 2, text);
        x -= 10;
    }
}

void CScopeView::DrawZeroMarkers(const RECT& rc)
{
    // Each shown channel's 0 V (its offset moves it): a triangle pointing
    // right in the left margin, in the channel's colour.
    for (int ch = 0; ch < 2; ++ch) {
        if (!m_channels[ch].shown)
            continue;
        const int y = YOf(ch, 0.0);
        if (y < rc.top || y >= rc.bottom)
            continue;
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, kTraceColors[ch]);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        for (int i = 0; i < 4; ++i) {
            m_dcLayer.MoveTo(rc.left - 1 - i, y - (3 - i));
            m_dcLayer.LineTo(rc.left - 1 - i, y + (3 - i) + 1);
        }
        m_dcLayer.SelectObject(pOld);
    }
}

void CScopeView::DrawMarkers(const RECT& rc)
{
    DrawZeroMarkers(rc);
    if (!m_bTriggerShown)
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTriggerColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // The level: a triangle pointing left in the right margin.
    const int y =
        std::clamp(YOf(m_nTriggerChannel, m_dTriggerLevel), static_cast<int>(rc.top), static_cast<int>(rc.bottom) - 1);
    for (int i = 0; i < 5; ++i) {
        m_dcLayer.MoveTo(rc.right + 1 + i, y - i);
        m_dcLayer.LineTo(rc.right + 1 + i, y + i + 1);
    }
    // The point in time: a triangle pointing down above the plot.
    const int x = rc.left + static_cast<int>(std::lround(m_dTriggerPosition * (rc.right - rc.left - 1)));
    for (int i = 0; i < 5; ++i) {
        m_dcLayer.MoveTo(x - i, rc.top - 1 - i);
        m_dcLayer.LineTo(x + i + 1, rc.top - 1 - i);
    }
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawCursors(const RECT& rc)
{
    for (int i = 0; i < 2; ++i) {
        CPen pen;
        // Solid, unlike the dotted grid.
        pen.CreatePen(PS_SOLID, 1, kCursorColors[i]);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        if (std::isfinite(m_cursorTime[i])) {
            const int x = XOfTime(m_cursorTime[i]);
            if (x >= rc.left && x < rc.right) {
                m_dcLayer.MoveTo(x, rc.top);
                m_dcLayer.LineTo(x, rc.bottom);
            }
        }
        if (std::isfinite(m_cursorLevel[i])) {
            const int y = YOf(CursorChannel(), m_cursorLevel[i]);
            if (y >= rc.top && y < rc.bottom) {
                m_dcLayer.MoveTo(rc.left, y);
                m_dcLayer.LineTo(rc.right, y);
            }
        }
        m_dcLayer.SelectObject(pOld);
    }
}
