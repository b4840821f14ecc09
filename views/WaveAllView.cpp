// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WaveAllView.h"

#include "platform/wnd/CPaintDC.h"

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

void CWaveAllView::OnPaint()
{
    // Its construction begins the paint and validates the window; otherwise WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    // The text is drawn transparently, so this fill is what removes the previous read-out.
    dc.FillRect(&m_rcClient, &m_brBack);
    dc.ExtTextOut(0, 0, ETO_OPAQUE, nullptr, m_strReadout, nullptr);
    // The unit text gets the last 100 pixels: in a strip 400 wide it starts at 300.
    dc.ExtTextOut(m_rcClient.right - 100, 0, ETO_OPAQUE, nullptr, m_strUnit, nullptr);
}
