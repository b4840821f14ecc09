// SPDX-License-Identifier: GPL-3.0-or-later
// CWnd, fourth part: painting, drawing contexts and the screen image.
#include "platform/wnd/CWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/WindowRegistry.h"
#include "platform/wnd/WindowWidget.h"

#include <algorithm>

namespace {

// Paints windows into their own surfaces and then copies the results to the screen image of their
// top-level window. MarkForPaint gathers an update rectangle and pending flags and posts one pass,
// PaintPendingWindows, which draws frames and sends WM_ERASEBKGND and WM_PAINT down each window
// tree. Drawn rectangles reach SurfaceDrawn, which queues them on the top-level window;
// ShowPending later copies them in drawing order and updates the widget. Drawing contexts handed
// out by a window stay in its list until ReleaseDC deletes them.
bool g_bPaintPosted = false;

void SchedulePaintPass()
{
    // However many windows are marked before the pass runs, they share one posted call.
    if (g_bPaintPosted)
        return;
    g_bPaintPosted = true;
    PostToUiThread([] { PaintPendingWindows(); });
}

} // namespace

void CWnd::MarkForPaint(bool bErase, bool bFrame, LPCRECT lpRect)
{
    if (m_hWnd == nullptr)
        return;
    RECT rcClient;
    GetClientRect(&rcClient);
    const RECT rc = lpRect != nullptr ? IntersectRects(*lpRect, rcClient) : rcClient;
    // The update area is one bounding box, not a region: (0,0,10,10) and (50,50,60,60) become
    // (0,0,60,60), gap included.
    if (IsEmptyRect(m_rcUpdate))
        m_rcUpdate = rc;
    else if (!IsEmptyRect(rc))
        m_rcUpdate = RECT{std::min(m_rcUpdate.left, rc.left), std::min(m_rcUpdate.top, rc.top),
                          std::max(m_rcUpdate.right, rc.right), std::max(m_rcUpdate.bottom, rc.bottom)};
    m_bUpdatePending = true;
    // Requests add up, so a later call without erasing does not cancel an earlier one with it.
    m_bErasePending = m_bErasePending || bErase;
    m_bFramePending = m_bFramePending || bFrame;
    // Without WS_CLIPCHILDREN the parent paints over its children, so they
    // are painted again after it.
    if (!(m_dwStyle & WS_CLIPCHILDREN))
        for (CWnd* c : m_children)
            c->MarkForPaint(bErase, true);
    SchedulePaintPass();
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    MarkForPaint(bErase != FALSE, false, lpRect);
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect) const
{
    if (lpRect != nullptr)
        *lpRect = m_rcUpdate;
    return !IsEmptyRect(m_rcUpdate);
}

void CWnd::ClipToUpdate(CDC& dc) const
{
    // Nothing invalidated (a WM_PAINT sent by hand): the whole client area.
    if (IsEmptyRect(m_rcUpdate))
        return;
    dc.m_bHaveClip = true;
    dc.m_rcClip = m_rcUpdate;
}

void CWnd::UpdateWindow()
{
    // Paints this window at once but not its children, which wait for the posted pass. That pass
    // then finds the flags here already cleared.
    if (m_hWnd != nullptr && IsWindowVisible() && (m_bUpdatePending || m_bErasePending || m_bFramePending))
        PaintNow();
}

void CWnd::PaintNow()
{
    PaintPendingFrame();
    PaintPendingClient();
}

// Paints a window's pending client area, then its children: first the
// borders of all of them, as the original platform draws a border when the
// window is shown or sized, before client areas are painted (a sibling that
// overlaps a border then paints over it), then each child's client area and
// its own children, from the bottom of the z-order to the top.
void CWnd::PaintTree(HWND hWnd)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    if (w == nullptr || !w->IsWindowVisible())
        return;
    w->PaintPendingClient();
    // Handles, not pointers, are kept, and taken after the client area is painted: a paint handler
    // may create or destroy windows, so each handle is looked up again before use.
    std::vector<HWND> children = w->ChildHandles();
    for (HWND h : children)
        if (CWnd* c = CWnd::FromHandle(h); c != nullptr && c->IsWindowVisible())
            c->PaintPendingFrame();
    for (HWND h : children)
        PaintTree(h);
}

void PaintPendingWindows()
{
    // Reset before any painting, so a window marked by a handler during this pass gets another
    // one.
    g_bPaintPosted = false;
    std::vector<HWND> tops;
    for (CWnd* w : WindowRegistry::TopLevels())
        tops.push_back(w->m_hWnd);
    for (HWND h : tops) {
        // PaintTree draws the frames of children only, so the top-level window's own frame is
        // drawn here.
        if (CWnd* w = CWnd::FromHandle(h); w != nullptr && w->IsWindowVisible())
            w->PaintPendingFrame();
        CWnd::PaintTree(h);
        if (CWnd* w = CWnd::FromHandle(h))
            w->ShowPending();
    }
}

std::vector<HWND> CWnd::ChildHandles() const
{
    std::vector<HWND> handles;
    for (CWnd* c : m_children)
        handles.push_back(c->m_hWnd);
    return handles;
}

void CWnd::PaintPendingFrame()
{
    if (m_bFramePending) {
        m_bFramePending = false;
        DrawFrame();
    }
}

void CWnd::PaintPendingClient()
{
    if (m_bErasePending) {
        // With the flag cleared first, a BeginPaint in the WM_PAINT handler below does not erase a
        // second time.
        m_bErasePending = false;
        CDC dc;
        dc.AttachToWindow(this, false);
        ClipToUpdate(dc);
        HandleMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    }
    // The handle is tested again because the erase handler may have destroyed the window.
    if (m_bUpdatePending && m_hWnd != nullptr) {
        // Cleared before the message is sent, so an invalidation made by the handler remains
        // pending.
        m_bUpdatePending = false;
        HandleMessage(WM_PAINT, 0, 0);
    }
    // Painted, whether or not the handler asked for the update rectangle.
    m_rcUpdate = RECT{0, 0, 0, 0};
}

void CWnd::DrawFrame()
{
    CPixelSurface& s = *m_pSurface;
    RECT rc = s.Bounds();
    // Draws a ring one pixel wide and shrinks rc, so the next call nests inside it. On a 10 by 10
    // surface the bottom row overwrites pixel (0,9), while the right column starts at y = 1 and
    // leaves (9,0) in the top-left colour; rc becomes (1,1,9,9).
    auto edge = [&](COLORREF topLeft, COLORREF bottomRight) {
        if (IsEmptyRect(rc))
            return;
        const uint32_t tl = CPixelSurface::FromColorRef(topLeft);
        const uint32_t br = CPixelSurface::FromColorRef(bottomRight);
        s.Fill(RECT{rc.left, rc.top, rc.right, rc.top + 1}, tl);
        s.Fill(RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, tl);
        s.Fill(RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, br);
        s.Fill(RECT{rc.right - 1, rc.top + 1, rc.right, rc.bottom}, br);
        rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    };
    // The style tests here mirror those in ClientAreaInWindow. The rings drawn for a style must
    // take up the inset counted there, or the frame and the client area would overlap or leave a
    // gap.
    if (m_pParent != nullptr && (m_dwStyle & WS_BORDER))
        edge(RGB(0, 0, 0), RGB(0, 0, 0));
    if (m_dwExStyle & WS_EX_STATICEDGE)
        edge(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (m_dwExStyle & WS_EX_CLIENTEDGE) {
        edge(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        edge(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    const RECT all = s.Bounds();
    if (rc.left == all.left && rc.top == all.top && rc.right == all.right && rc.bottom == all.bottom)
        return; // no border
    // Reports only the four border strips, so the client area is not queued for copying. With two
    // rings on a 100 by 60 window, rc is (2,2,98,58): the top strip is (0,0,100,2) and the side
    // strips run from y = 2 to 58.
    SurfaceDrawn(RECT{all.left, all.top, all.right, rc.top});
    SurfaceDrawn(RECT{all.left, rc.bottom, all.right, all.bottom});
    SurfaceDrawn(RECT{all.left, rc.top, rc.left, rc.bottom});
    SurfaceDrawn(RECT{rc.right, rc.top, all.right, rc.bottom});
}

void CWnd::PrepareToPaint(PAINTSTRUCT* ps)
{
    m_bUpdatePending = false;
    ps->fErase = FALSE;
    if (m_bErasePending) {
        m_bErasePending = false;
        CDC dc;
        dc.AttachToWindow(this, false);
        ClipToUpdate(dc);
        // A handler that returns 0 did not erase, and fErase passes that duty on to the painting
        // code.
        ps->fErase = HandleMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0) == 0;
    }
    if (IsEmptyRect(m_rcUpdate))
        GetClientRect(&ps->rcPaint);
    else
        ps->rcPaint = m_rcUpdate;
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* lpPaint)
{
    if (lpPaint == nullptr || m_hWnd == nullptr)
        return nullptr;
    // Must precede the new context: it erases the background through a context of its own and
    // leaves m_rcUpdate in place for the clip below.
    PrepareToPaint(lpPaint);
    CDC* pDC = new CDC;
    pDC->AttachToWindow(this, false);
    ClipToUpdate(*pDC);
    m_ownedDCs.push_back(pDC);
    lpPaint->hdc = pDC->m_hDC;
    return pDC;
}

void CWnd::EndPaint(const PAINTSTRUCT* lpPaint)
{
    // A handle that belongs to no context in m_ownedDCs is ignored by ReleaseDC.
    if (lpPaint != nullptr)
        ReleaseDC(CDC::FromHandle(lpPaint->hdc));
}

CDC* CWnd::GetDC()
{
    if (m_hWnd == nullptr)
        return nullptr;
    CDC* pDC = new CDC;
    pDC->AttachToWindow(this, false);
    // The window keeps the context until ReleaseDC, so the caller must not delete it.
    m_ownedDCs.push_back(pDC);
    return pDC;
}

CDC* CWnd::GetWindowDC()
{
    if (m_hWnd == nullptr)
        return nullptr;
    CDC* pDC = new CDC;
    pDC->AttachToWindow(this, true);
    m_ownedDCs.push_back(pDC);
    return pDC;
}

int CWnd::ReleaseDC(CDC* pDC)
{
    auto it = std::find(m_ownedDCs.begin(), m_ownedDCs.end(), pDC);
    // Only a context still in this window's list is deleted; releasing one twice, or through
    // another window, returns 0.
    if (pDC == nullptr || it == m_ownedDCs.end())
        return 0;
    m_ownedDCs.erase(it);
    delete pDC;
    return 1;
}

void CWnd::RegisterDC(CDC* pDC)
{
    // Separate from m_ownedDCs: this list only records contexts and deletes none.
    m_dcs.push_back(pDC);
}

void CWnd::UnregisterDC(CDC* pDC)
{
    m_dcs.erase(std::remove(m_dcs.begin(), m_dcs.end(), pDC), m_dcs.end());
}

// ---- the screen ----

bool CWnd::ShownIn(CWnd** ppTop, int* pX, int* pY, RECT* prcVisible) const
{
    if (m_hWnd == nullptr || !m_pSurface)
        return false;
    int ox = 0;
    int oy = 0;
    RECT clip = m_pSurface->Bounds();
    const CWnd* w = this;
    // Each step moves the clip into the parent's coordinates and cuts it to the parent's client
    // area. A child at x = 10 in a parent with inset 2, itself at x = 30 in a borderless top-level
    // window, gets ox = 12 + 30 = 42.
    while (w->m_pParent != nullptr) {
        if (!(w->m_dwStyle & WS_VISIBLE))
            return false;
        const CWnd* p = w->m_pParent;
        const RECT pc = p->ClientAreaInWindow();
        const int tx = w->m_rcWindow.left + pc.left;
        const int ty = w->m_rcWindow.top + pc.top;
        ox += tx;
        oy += ty;
        clip = IntersectRects(OffsetRectBy(clip, tx, ty), pc);
        w = p;
    }
    // The loop tests only windows with a parent, so the top one is tested here. On failure the
    // output arguments stay untouched.
    if (!(w->m_dwStyle & WS_VISIBLE) || !w->m_pScreen)
        return false;
    *ppTop = const_cast<CWnd*>(w);
    *pX = ox;
    *pY = oy;
    *prcVisible = IntersectRects(clip, w->m_pScreen->Bounds());
    return true;
}

void CWnd::SurfaceDrawn(const RECT& rcWindow)
{
    CWnd* pTop = nullptr;
    int ox = 0;
    int oy = 0;
    RECT visible;
    if (IsEmptyRect(rcWindow) || !ShownIn(&pTop, &ox, &oy, &visible))
        return;
    // Copied to the screen image once, when the paint pass ends (or the
    // image is read), however many primitives drew on the window meanwhile.
    // A rectangle that one the window drew before holds adds nothing, unless
    // another window drew over that one since.
    std::vector<PendingShow>& pending = pTop->m_pendingShow;
    // The last few are enough to find a caption's text inside its fill.
    constexpr int kLookBack = 16;
    int nLooked = 0;
    // Goes from newest to oldest, so an overlapping rectangle of another window is met before the
    // older ones it covers, and ends the search.
    for (auto it = pending.rbegin(); it != pending.rend() && nLooked < kLookBack; ++it, ++nLooked) {
        const RECT cut = IntersectRects(it->rcWindow, rcWindow);
        if (it->hWnd == m_hWnd && cut.left == rcWindow.left && cut.top == rcWindow.top && cut.right == rcWindow.right &&
            cut.bottom == rcWindow.bottom)
            return;
        if (it->hWnd != m_hWnd) {
            // Another window's rectangle: in screen terms, does it overlap?
            CWnd* pOther = CWnd::FromHandle(it->hWnd);
            CWnd* pOtherTop = nullptr;
            int px = 0;
            int py = 0;
            RECT otherVisible;
            if (pOther != nullptr && pOther->ShownIn(&pOtherTop, &px, &py, &otherVisible) &&
                !IsEmptyRect(IntersectRects(OffsetRectBy(it->rcWindow, px, py), OffsetRectBy(rcWindow, ox, oy))))
                break;
        }
    }
    pending.push_back(PendingShow{m_hWnd, rcWindow});
    // Only the first entry needs to request a pass; later ones are copied by the same ShowPending.
    if (pending.size() == 1)
        SchedulePaintPass();
}

void CWnd::ShowPending()
{
    // In the order drawn: where windows overlap, the last one drawn shows.
    std::vector<PendingShow> pending;
    // Emptying the member list lets the next SurfaceDrawn see a size of one and request a pass
    // again.
    pending.swap(m_pendingShow);
    for (const PendingShow& p : pending) {
        CWnd* w = CWnd::FromHandle(p.hWnd);
        CWnd* pTop = nullptr;
        int ox = 0;
        int oy = 0;
        RECT visible;
        // Position and visibility are worked out at copying time, so a window that has since moved
        // is copied to its present place, and one destroyed, hidden or now under another top-level
        // window is skipped.
        if (w == nullptr || !w->ShownIn(&pTop, &ox, &oy, &visible) || pTop != this)
            continue;
        const RECT dst = IntersectRects(OffsetRectBy(p.rcWindow, ox, oy), visible);
        if (IsEmptyRect(dst))
            continue;
        // dst is in top-level coordinates; taking off the offset gives the source in the window's
        // surface, so with ox = 42 a dst.left of 50 reads from x = 8.
        m_pScreen->Copy(dst.left, dst.top, *w->m_pSurface, OffsetRectBy(dst, -ox, -oy));
        if (m_pWidget != nullptr)
            m_pWidget->update(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    }
}

QWidget* CWnd::GetHostWidget() const
{
    const CWnd* w = this;
    while (w->m_pParent != nullptr)
        w = w->m_pParent;
    return w->m_pWidget;
}

RECT CWnd::GetRectInHost() const
{
    int ox = 0;
    int oy = 0;
    // Adds the same offsets as ShownIn but neither clips nor tests visibility, so a hidden window
    // gets a rectangle too. A top-level window gets its size at (0,0).
    for (const CWnd* w = this; w->m_pParent != nullptr; w = w->m_pParent) {
        const RECT pc = w->m_pParent->ClientAreaInWindow();
        ox += w->m_rcWindow.left + pc.left;
        oy += w->m_rcWindow.top + pc.top;
    }
    return RECT{ox, oy, ox + (m_rcWindow.right - m_rcWindow.left), oy + (m_rcWindow.bottom - m_rcWindow.top)};
}

const CPixelSurface* CWnd::GetScreenImage(RECT* prcShown) const
{
    CWnd* pTop = nullptr;
    int ox = 0;
    int oy = 0;
    RECT visible{0, 0, 0, 0};
    if (!ShownIn(&pTop, &ox, &oy, &visible)) {
        if (prcShown != nullptr)
            *prcShown = RECT{0, 0, 0, 0};
        return nullptr;
    }
    if (prcShown != nullptr)
        *prcShown = visible;
    // Copies what is already drawn so the image is current, but sends no pending WM_PAINT. The
    // image returned is that of the whole top-level window, which keeps ownership; prcShown
    // locates this window in it.
    pTop->ShowPending();
    return pTop->m_pScreen.get();
}
