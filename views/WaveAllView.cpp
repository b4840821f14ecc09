// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WaveAllView.h"

#include "platform/wnd/CPaintDC.h"

#include <algorithm>

BOOL CWaveAllView::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID, nullptr);
}

const CMessageMap* CWaveAllView::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_CREATE, &CWaveAllView::OnCreate>(),
        MapMessage<WM_PAINT, &CWaveAllView::OnPaint>(),
    };
    // Unlisted messages go straight to CWnd's map; CStatic's is not in the chain.
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

int CWaveAllView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CStatic::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_brBack.CreateSolidBrush(RGB(50, 70, 230));
    GetClientRect(&m_rcClient);
    return 0;
}

void CWaveAllView::SetReadout(const CString& str)
{
    if (str == m_strReadout)
        return;
    m_strReadout = str;
    if (m_hWnd == nullptr)
        return;
    CDC* pDC = m_nReadoutWidth >= 0 ? GetDC() : nullptr;
    if (pDC == nullptr) {
        Invalidate(TRUE);
        return;
    }
    // The strip's own context has the font OnPaint draws with.
    const int cx = pDC->GetTextExtent(m_strReadout).cx;
    ReleaseDC(pDC);
    // Glyphs overhang their advance by a pixel or two; the strip's height
    // to spare.
    const RECT rc{0, 0, std::max(m_nReadoutWidth, cx) + (m_rcClient.bottom - m_rcClient.top), m_rcClient.bottom};
    InvalidateRect(&rc, TRUE);
}

void CWaveAllView::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(&m_rcClient, &m_brBack);
    dc.ExtTextOut(0, 0, ETO_OPAQUE, nullptr, m_strReadout, nullptr);
    // What a new read-out must cover when it replaces this one.
    m_nReadoutWidth = dc.GetTextExtent(m_strReadout).cx;
    dc.ExtTextOut(m_rcClient.right - 100, 0, ETO_OPAQUE, nullptr, m_strUnit, nullptr);
}
