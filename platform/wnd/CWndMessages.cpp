// SPDX-License-Identifier: GPL-3.0-or-later
// CWnd, second part: messages, message maps and the default handling.
#include "platform/wnd/CWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/wnd/WindowRegistry.h"

// Carries a message from arrival to its result. HandleMessage drops it when the window has no
// handle, and WindowProc records it in m_current and offers it to OnWndMsg, which searches the
// message maps from the window's own map through its bases. What no entry takes goes to
// DefWindowProc. Default replays the message in m_current, so it and the handlers built on it make
// sense only while WindowProc is running.
LRESULT CWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can send further messages to the same window. SC_CLOSE, for instance, sends
    // WM_CLOSE from inside WM_SYSCOMMAND, and afterwards Default must see WM_SYSCOMMAND again.
    const CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    // Writes to the object after the handler has returned, so the object must outlive the handler.
    m_current = saved;
    return result;
}

const CMessageMap* CWnd::GetThisMessageMap()
{
    // The root of the chain: no entries and no base, which ends the searches.
    static const CMessageMap map{nullptr, nullptr, 0};
    return &map;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_COMMAND and WM_NOTIFY are split off because the general loop compares only the message
    // number and would run the first such entry for whichever control sent it.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    for (const CMessageMap* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (size_t i = 0; i < map->nEntries; ++i) {
            const CMessageMapEntry& e = map->lpEntries[i];
            // The first match wins, so an entry in a nearer map hides one for the same message in
            // its base.
            if (e.nMessage == message) {
                *pResult = e.pfn(this, wParam, lParam);
                // Handled even if the handler returned 0; DefWindowProc then runs only if the
                // handler calls it.
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A wParam of 0x030003E9 splits into control id 1001 and code 0x0300, which is EN_CHANGE.
    const UINT nID = LOWORD(static_cast<DWORD>(wParam));
    const UINT nCode = HIWORD(static_cast<DWORD>(wParam));
    for (const CMessageMap* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (size_t i = 0; i < map->nEntries; ++i) {
            const CMessageMapEntry& e = map->lpEntries[i];
            // Both ends of the id range are included: 100 to 105 takes six controls.
            if (e.nMessage == WM_COMMAND && e.nCode == nCode && nID >= e.nID && nID <= e.nLastID) {
                e.pfn(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM /*wParam*/, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (pHdr == nullptr)
        return FALSE;
    for (const CMessageMap* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (size_t i = 0; i < map->nEntries; ++i) {
            const CMessageMapEntry& e = map->lpEntries[i];
            // The sender's id comes from the header; wParam is ignored and the handler receives 0
            // for it.
            if (e.nMessage == WM_NOTIFY && e.nCode == pHdr->code && pHdr->idFrom >= e.nID &&
                pHdr->idFrom <= e.nLastID) {
                *pResult = e.pfn(this, 0, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_ERASEBKGND: {
        COLORREF color;
        CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        // Returning 0 means not erased, which PrepareToPaint reports to the painter as fErase.
        if (pDC == nullptr || !WindowRegistry::BackgroundColor(m_nClass, &color))
            return 0;
        RECT rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, color);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing to draw, the pair erases a pending background and clears the update
        // flag.
        BeginPaint(&ps);
        EndPaint(&ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        // Drops the low four bits before comparing, so 0xF063 still counts as SC_CLOSE (0xF060).
        switch (static_cast<UINT>(wParam) & 0xFFF0) {
        case SC_CLOSE:
            // Sent as a message rather than destroying directly, so that a WM_CLOSE handler can
            // keep the window open.
            return HandleMessage(WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            ShowWindow(SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT /*lpCreateStruct*/)
{
    return static_cast<int>(Default());
}

void CWnd::OnPaint()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC* /*pDC*/)
{
    // The context drawn on is the one in the recorded wParam, not the pDC argument.
    return static_cast<BOOL>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}
