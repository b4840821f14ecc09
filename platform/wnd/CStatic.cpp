#include "platform/wnd/CStatic.h"

#include "platform/gdi/CDC.h"

#include <cstring>

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID, nullptr);
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT || std::strcmp(GetWindowClassName(), "Static") != 0)
        return CWnd::DefWindowProc(message, wParam, lParam);
    PAINTSTRUCT ps;
    CDC* pDC = BeginPaint(&ps);
    if (pDC != nullptr) {
        CString text;
        GetWindowText(text);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        pDC->TextOut(0, 0, text);
    }
    EndPaint(&ps);
    return 0;
}
