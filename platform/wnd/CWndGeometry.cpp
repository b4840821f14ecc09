// SPDX-License-Identifier: GPL-3.0-or-later
// CWnd, third part: geometry, placement and visibility.
#include "platform/wnd/CWnd.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/WindowWidget.h"

#include <algorithm>

// Derives window geometry from m_rcWindow, which is relative to the parent's client area for a
// child and to the screen for a window without a parent. Screen conversions recurse up the parent
// chain, adding each window's position and border inset. Moves and resizes end in Reposition,
// which stores the rectangle, resizes the pixel buffers and the widget, sends WM_SIZE and then
// requests painting. Visibility is the WS_VISIBLE bit, and a window counts as visible only while
// its ancestors are too.
RECT CWnd::ClientAreaInWindow() const
{
    int inset = 0;
    if (m_pParent != nullptr && (m_dwStyle & WS_BORDER))
        inset += CX_BORDER;
    if (m_dwExStyle & WS_EX_STATICEDGE)
        inset += CX_STATICEDGE;
    if (m_dwExStyle & WS_EX_CLIENTEDGE)
        inset += CX_CLIENTEDGE;
    const int w = m_rcWindow.right - m_rcWindow.left;
    const int h = m_rcWindow.bottom - m_rcWindow.top;
    // Half the size caps the inset, so the client area cannot turn inside out: width 3 with inset
    // 2 gives ix 1 and a client area from 1 to 2.
    const int ix = std::min(inset, w / 2);
    const int iy = std::min(inset, h / 2);
    return RECT{ix, iy, w - ix, h - iy};
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    if (m_hWnd == nullptr) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    const RECT c = ClientAreaInWindow();
    *lpRect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    *lpRect = m_rcWindow;
    if (m_pParent != nullptr) {
        // The parent's client origin on screen; this recursion ends at the window without a
        // parent, whose rectangle needs no shift.
        POINT p{0, 0};
        m_pParent->ClientToScreen(&p);
        *lpRect = OffsetRectBy(m_rcWindow, p.x, p.y);
    }
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    if (lpPoint == nullptr)
        return;
    RECT rcWindow;
    GetWindowRect(&rcWindow);
    const RECT c = ClientAreaInWindow();
    lpPoint->x += rcWindow.left + c.left;
    lpPoint->y += rcWindow.top + c.top;
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    // Only the origin is converted and the rectangle is shifted by it, so its size stays as it
    // was.
    POINT p{0, 0};
    ClientToScreen(&p);
    *lpRect = OffsetRectBy(*lpRect, p.x, p.y);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    if (lpPoint == nullptr)
        return;
    POINT p{0, 0};
    ClientToScreen(&p);
    lpPoint->x -= p.x;
    lpPoint->y -= p.y;
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    POINT p{0, 0};
    ClientToScreen(&p);
    *lpRect = OffsetRectBy(*lpRect, -p.x, -p.y);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (m_hWnd != nullptr)
        Reposition(RECT{x, y, x + std::max(0, nWidth), y + std::max(0, nHeight)}, bRepaint != FALSE);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect != nullptr)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::Reposition(const RECT& rcNew, bool bRepaint)
{
    const RECT rcOld = m_rcWindow;
    const int w = rcNew.right - rcNew.left;
    const int h = rcNew.bottom - rcNew.top;
    const bool bSized = w != rcOld.right - rcOld.left || h != rcOld.bottom - rcOld.top;
    // Stored before anything else, because GetClientRect and the WM_SIZE handler read the new
    // rectangle from here.
    m_rcWindow = rcNew;
    if (bSized) {
        m_pSurface->Resize(w, h, 0);
        if (m_pScreen)
            m_pScreen->Resize(w, h, CPixelSurface::FromColorRef(GetSysColor(COLOR_BTNFACE)));
    }
    // A resizable window may have changed its smallest size (WM_GETMINMAXINFO)
    // without changing its size.
    if (m_pWidget != nullptr && (bSized || (m_dwStyle & WS_THICKFRAME)))
        m_pWidget->FitTo(w, h, (m_dwStyle & WS_THICKFRAME) != 0);
    if (IsTopLevel() && m_pWidget != nullptr)
        m_pWidget->move(rcNew.left, rcNew.top);
    if (bSized) {
        RECT rc;
        GetClientRect(&rc);
        // Packs the client size, not the window size, with the width in the low 16 bits: 300 by
        // 200 gives 200 × 65536 + 300 = 13107500.
        HandleMessage(WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>((rc.right & 0xFFFF) | ((rc.bottom & 0xFFFF) << 16)));
    }
    NotifyStateChanged();
    // Tested only now, as the WM_SIZE handler may have destroyed or hidden the window. A hidden
    // one needs no painting here: ShowWindow marks it whole when it appears.
    if (m_hWnd == nullptr || !(m_dwStyle & WS_VISIBLE))
        return;
    if (m_pParent != nullptr && bRepaint)
        m_pParent->InvalidateRect(nullptr, TRUE); // repaints the old place and, through it, this window
    else if (bRepaint || bSized)
        MarkForPaint(true, true);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (m_hWnd == nullptr)
        return FALSE;
    if (!(nFlags & SWP_NOZORDER) && m_pParent != nullptr) {
        const HWND hAfter = pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : HWND_TOP;
        auto& sib = m_pParent->m_children;
        // m_children runs from bottom to top. The window leaves the list before its new place is
        // sought: with A, B, C, putting C after B leaves A, B and then gives A, C, B.
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        if (hAfter == HWND_BOTTOM) {
            sib.insert(sib.begin(), this);
        } else {
            // Below the given window, which is nearer the top; at the top
            // for HWND_TOP or a window that is not a sibling.
            auto it = std::find_if(sib.begin(), sib.end(), [&](CWnd* w) { return w->m_hWnd == hAfter; });
            sib.insert(hAfter == HWND_TOP ? sib.end() : it, this);
        }
    }
    if (!(nFlags & SWP_NOMOVE) || !(nFlags & SWP_NOSIZE)) {
        // Starts from the current rectangle, so the half that a flag excludes keeps its value. The
        // move comes first because the size is measured from the new corner.
        RECT rc = m_rcWindow;
        if (!(nFlags & SWP_NOMOVE))
            rc = OffsetRectBy(rc, x - rc.left, y - rc.top);
        if (!(nFlags & SWP_NOSIZE)) {
            rc.right = rc.left + std::max(0, cx);
            rc.bottom = rc.top + std::max(0, cy);
        }
        Reposition(rc, !(nFlags & SWP_NOREDRAW));
    }
    if (nFlags & SWP_FRAMECHANGED)
        MarkForPaint(false, true);
    if (nFlags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    else if (nFlags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The result tells whether the window was visible before the call, not whether the call
    // worked.
    const bool bWas = (m_dwStyle & WS_VISIBLE) != 0;
    if (nCmdShow == SW_HIDE) {
        if (!bWas)
            return FALSE;
        m_dwStyle &= ~WS_VISIBLE;
        // A child has no widget to hide here; its pixels go from the screen image when the parent
        // paints over them.
        if (m_pParent != nullptr)
            m_pParent->InvalidateRect(nullptr, TRUE);
        else if (m_pWidget != nullptr)
            m_pWidget->hide();
        NotifyStateChanged();
        return TRUE;
    }
    m_dwStyle |= WS_VISIBLE;
    // Runs for a window that is already visible too, so it can still be minimized, maximized or
    // restored.
    if (m_pWidget != nullptr) {
        if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE)
            m_pWidget->showMinimized();
        else if (nCmdShow == SW_SHOWMAXIMIZED)
            m_pWidget->showMaximized();
        else
            m_pWidget->showNormal();
    }
    if (!bWas) {
        MarkForPaint(true, true);
        NotifyStateChanged();
    }
    return bWas ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    for (const CWnd* w = this; w != nullptr; w = w->m_pParent)
        if (w->m_hWnd == nullptr || !(w->m_dwStyle & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL CWnd::BringWindowToTop()
{
    if (m_hWnd == nullptr || m_pWidget == nullptr)
        return FALSE;
    m_pWidget->raise();
    m_pWidget->activateWindow();
    return TRUE;
}
