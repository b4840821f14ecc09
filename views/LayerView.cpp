// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/LayerView.h"

#include "platform/wnd/CPaintDC.h"

#include <algorithm>

// Keeps a window's picture in a memory bitmap that painting merely copies. Creation and later size
// messages both end in Relayout, which makes a bitmap of the new size, tells the derived class
// through OnLayerMade and then has it draw through Redraw.
const CMessageMap* CLayerView::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_PAINT, &CLayerView::OnPaint>(),
        MapMessage<WM_SIZE, &CLayerView::OnSize>(),
    };
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CLayerView::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    static LPCTSTR s_lpszClass = nullptr;
    if (s_lpszClass == nullptr)
        s_lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    if (!CreateEx(0, s_lpszClass, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    Relayout();
    return TRUE;
}

void CLayerView::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/)
{
    // A size message that comes before the layer exists is passed over, since Create calls
    // Relayout itself once the window is there.
    if (m_dcLayer.GetSafeHdc() != nullptr)
        Relayout();
}

void CLayerView::Relayout()
{
    RECT rc;
    GetClientRect(&rc);
    m_nWidth = std::max<int>(1, rc.right - rc.left);
    m_nHeight = std::max<int>(1, rc.bottom - rc.top);
    // On the window's own pixels, which follow its size (a window made
    // anew gets a context on its new self).
    m_dcLayer.DeleteDC();
    m_dcLayer.AttachTo(this);
    OnLayerMade();
    Redraw();
}

void CLayerView::OnPaint()
{
    // The picture is on the window's pixels already: the copy onto itself,
    // in place, moves nothing and shows the area asked for on the screen.
    CPaintDC dc(this);
    dc.BitBlt(0, 0, m_nWidth, m_nHeight, &m_dcLayer, 0, 0, SRCCOPY);
}
