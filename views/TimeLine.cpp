// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/TimeLine.h"

#include "platform/gdi/CRgn.h"

BOOL CTimeLine::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Registered on the first call only; later rulers reuse the name kept here.
    static LPCTSTR s_lpszClass = nullptr;
    if (s_lpszClass == nullptr)
        s_lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    CreateEx(WS_EX_STATICEDGE, s_lpszClass, nullptr, dwStyle, rect.left, rect.top, rect.right - rect.left,
             rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, nID);
    return TRUE;
}

const CMessageMap* CTimeLine::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_CREATE, &CTimeLine::OnCreate>(),
        MapMessage<WM_ERASEBKGND, &CTimeLine::OnEraseBkgnd>(),
        MapMessage<WM_PAINT, &CTimeLine::OnPaint>(),
    };
    static const CMessageMap map{&CStatic::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

int CTimeLine::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CStatic::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The bitmap below and DrawRuler take their size from this reading, so it has to come first.
    GetClientRect(&m_rcClient);
    const int w = m_rcClient.right - m_rcClient.left;
    const int h = m_rcClient.bottom - m_rcClient.top;
    // Whole pixels: a width of 640 gives 6, which puts tick 100 at x = 600 and leaves the last 40
    // pixels without ticks.
    m_nTickSpacing = w / 100;

    CDC* pDC = GetDC();
    m_dcMem.CreateCompatibleDC(pDC);
    // Made compatible with the window's context, since a new memory context still holds a
    // one-pixel monochrome bitmap and would yield a monochrome one.
    m_bmpMem.CreateCompatibleBitmap(pDC, w, h);
    m_dcMem.SelectObject(&m_bmpMem);
    m_brBack.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // Stays selected, because the PATCOPY fills here and in DrawRuler paint with the context's
    // current brush.
    m_dcMem.SelectObject(&m_brBack);
    CRgn rgnClip;
    rgnClip.CreateRectRgnIndirect(&m_rcClient);
    m_dcMem.SelectClipRgn(&rgnClip);
    RECT rcClip;
    m_dcMem.GetClipBox(&rcClip);
    m_dcMem.PatBlt(rcClip.left, rcClip.top, rcClip.right - rcClip.left, rcClip.bottom - rcClip.top, PATCOPY);
    // The size is in tenths of a point, so 80 is 8 points.
    m_fontLabel.CreatePointFont(80, "Arial");
    m_dcMem.SelectObject(&m_fontLabel);
    // Label cells are filled with this colour, so they blend into the ruler's face.
    m_dcMem.SetBkColor(GetSysColor(COLOR_BTNFACE));
    ReleaseDC(pDC);
    return 0;
}

BOOL CTimeLine::OnEraseBkgnd(CDC* pDC)
{
    DrawRuler(pDC);
    return TRUE;
}

void CTimeLine::OnPaint()
{
    // The picture was put there while erasing.
    CStatic::OnPaint();
}

void CTimeLine::DrawRuler(CDC* pDC)
{
    const int left = m_rcClient.left;
    const int top = m_rcClient.top;
    const int w = m_rcClient.right - m_rcClient.left;
    const int h = m_rcClient.bottom - m_rcClient.top;
    // Wipes the previous picture; labels of an older scale would otherwise show beside shorter new
    // ones.
    m_dcMem.PatBlt(left, top, w, h, PATCOPY);
    const int yLabel = h / 2 - 3;
    CString strLabel;
    for (int i = 0; i <= 100; ++i) {
        const int x = left + i * m_nTickSpacing;
        int end;
        // Multiples of 10 also divide by 5, so they are tested first. With h = 20 and top = 0 the
        // three kinds of tick end at 11, 8 and 4.
        if (i % 10 == 0) {
            end = static_cast<int>(h / 1.8 + top);
            const float fValue = static_cast<float>(i) * m_fTickValue / 10.0f;
            strLabel.Format("%.0f", static_cast<double>(fValue));
            // The label goes down first, so the tick crosses its cell.
            m_dcMem.ExtTextOut(left - 16 + i * m_nTickSpacing, yLabel, ETO_OPAQUE, nullptr, strLabel, nullptr);
        } else if (i % 5 == 0) {
            end = static_cast<int>(h / 2.5 + top);
        } else {
            end = h / 5 + top;
        }
        m_dcMem.MoveTo(x, top);
        m_dcMem.LineTo(x, end);
    }
    // Without a target only the off-screen picture is renewed.
    if (pDC != nullptr)
        pDC->BitBlt(0, 0, w, h, &m_dcMem, 0, 0, SRCCOPY);
}
