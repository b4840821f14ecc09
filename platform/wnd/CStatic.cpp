// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CStatic.h"

#include "platform/gdi/CDC.h"

#include <cstring>

// Creates a plain text or frame control and paints it. Create registers nothing itself but asks
// CWnd for the "Static" window class, and DefWindowProc later compares that class name to decide
// whether the painting is its own.
BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID, nullptr);
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A derived control with another window class name falls through to CWnd here, even for
    // WM_PAINT.
    if (message != WM_PAINT || std::strcmp(GetWindowClassName(), "Static") != 0)
        return CWnd::DefWindowProc(message, wParam, lParam);
    PAINTSTRUCT ps;
    CDC* pDC = BeginPaint(&ps);
    if (pDC != nullptr) {
        if ((GetStyle() & SS_TYPEMASK) == SS_BLACKFRAME) {
            // A frame in the window frame colour around the client area.
            RECT rc;
            GetClientRect(&rc);
            pDC->FillSolidRect(rc.left, rc.top, rc.right - rc.left, 1, RGB(0, 0, 0));
            pDC->FillSolidRect(rc.left, rc.bottom - 1, rc.right - rc.left, 1, RGB(0, 0, 0));
            pDC->FillSolidRect(rc.left, rc.top, 1, rc.bottom - rc.top, RGB(0, 0, 0));
            // The right and bottom edges are exclusive, so in a client area 100 wide this line is
            // at x = 99.
            pDC->FillSolidRect(rc.right - 1, rc.top, 1, rc.bottom - rc.top, RGB(0, 0, 0));
            EndPaint(&ps);
            return 0;
        }
        CString text;
        GetWindowText(text);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        pDC->TextOut(0, 0, text);
    }
    EndPaint(&ps);
    return 0;
}
