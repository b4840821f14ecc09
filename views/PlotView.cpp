// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PlotView.h"

#include "platform/gdi/CPen.h"

#include <algorithm>

// Base behaviour for views that draw a plot inside margins: mouse positions become a cursor
// column, and derived views get shared grid and cursor drawing. A mouse move or leave goes through
// SetCursor, which stores the column and calls Redraw; the derived view's Redraw then passes the
// rectangle from PlotRect back to the drawing functions here. Grid lines and labels use the pen,
// font and text colour the caller has selected, while the cursor column brings its own pen.
const CMessageMap* CPlotView::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_MOUSEMOVE, &CPlotView::OnMouseMove>(),
        MapMessage<WM_MOUSELEAVE, &CPlotView::OnMouseLeave>(),
    };
    static const CMessageMap map{&CLayerView::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

RECT CPlotView::PlotRect() const
{
    // With margins 44 and 40, a client 60 pixels wide gives right = max(46, 20) = 46, so mappings
    // that divide by width - 1 never meet zero.
    return RECT{m_margins.left, m_margins.top, std::max(m_margins.left + 2, m_nWidth - m_margins.right),
                std::max(m_margins.top + 2, m_nHeight - m_margins.bottom)};
}

void CPlotView::SetCursor(int x)
{
    m_nCursorX = x;
    Redraw();
}

LRESULT CPlotView::OnMouseMove(WPARAM /*wParam*/, LPARAM lParam)
{
    // The low word is signed: 0xFFFF is column -1, not 65535.
    const int x = static_cast<short>(lParam & 0xFFFF);
    const RECT rc = PlotRect();
    SetCursor(x >= rc.left && x < rc.right ? x : -1);
    return 0;
}

LRESULT CPlotView::OnMouseLeave(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // The read-out follows the pointer: it goes with it.
    if (m_nCursorX >= 0)
        SetCursor(-1);
    return 0;
}

CString CPlotView::FormatHz(double dHz)
{
    CString s;
    if (dHz >= 1000.0)
        s.Format("%gk", dHz / 1000.0);
    else
        s.Format("%g", dHz);
    return s;
}

void CPlotView::DrawFrequencyLine(CDC& dc, const RECT& rc, int x, double dHz) const
{
    dc.MoveTo(x, rc.top);
    dc.LineTo(x, rc.bottom);
    const CString label = FormatHz(dHz);
    const SIZE size = dc.GetTextExtent(label);
    dc.TextOut(std::clamp<int>(x - size.cx / 2, 0, m_nWidth - size.cx), rc.bottom + 3, label);
}

void CPlotView::DrawLevelLine(CDC& dc, const RECT& rc, int y, double dDb) const
{
    dc.MoveTo(rc.left, y);
    dc.LineTo(rc.right, y);
    CString label;
    label.Format("%g", dDb);
    const SIZE size = dc.GetTextExtent(label);
    dc.TextOut(rc.left - 4 - size.cx, std::max<int>(0, y - size.cy / 2), label);
}

bool CPlotView::DrawCursorColumn(CDC& dc, const RECT& rc) const
{
    if (m_nCursorX < rc.left || m_nCursorX >= rc.right)
        return false;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kCursorColor);
    CPen* pOld = dc.SelectObject(&pen);
    dc.MoveTo(m_nCursorX, rc.top);
    dc.LineTo(m_nCursorX, rc.bottom);
    // The old pen goes back before pen is destroyed, as GDI cannot delete a selected object.
    dc.SelectObject(pOld);
    return true;
}
