// SPDX-License-Identifier: GPL-3.0-or-later
// CWnd, first part: handles, window classes, creation and destruction,
// relations and texts. Messages, geometry and painting live in CWndMessages.cpp,
// CWndGeometry.cpp and CWndPaint.cpp.
#include "platform/wnd/CWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiRecord.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CMenu.h"
#include "platform/wnd/WindowRegistry.h"
#include "platform/wnd/WindowWidget.h"

#include <QApplication>

#include <algorithm>
#include <string>

using namespace WindowRegistry;

namespace {

// Set while top-level windows are destroyed with their display gone.
bool g_bDisplayGone = false;

// False both when there is no application object and when it is a plain QCoreApplication. CreateEx
// then makes no Qt widget, but the window still gets its handle and pixel surfaces.
bool HaveGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

CWnd* MessageMapDetail::WndFromHandle(HWND hWnd)
{
    return CWnd::FromHandle(hWnd);
}

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);

CWnd::CWnd() = default;

CWnd::CWnd(HWND hMarker) : m_hWnd(hMarker) {}

// By now the derived parts are gone, so virtual calls made from DestroyWindow, PostNcDestroy among
// them, reach CWnd's own versions. A derived class whose handlers must see WM_DESTROY has to
// destroy its window earlier.
CWnd::~CWnd()
{
    DestroyWindow();
    for (CDC* pDC : m_ownedDCs)
        delete pDC;
    m_ownedDCs.clear();
}

// DestroyWindow erases the map entry, so a handle kept across a callback can be looked up again to
// learn whether its window still lives; a kept CWnd pointer cannot tell that.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    auto& map = WindowMap();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

BOOL IsWindow(HWND hWnd)
{
    return CWnd::FromHandle(hWnd) != nullptr;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    auto& classes = Classes();
    for (const WindowClass& c : classes)
        if (c.name.rfind("Afx:", 0) == 0 && c.style == nClassStyle && c.hCursor == hCursor &&
            c.hbrBackground == hbrBackground && c.hIcon == hIcon)
            return c.name.c_str();
    WindowClass c;
    // The number is the count of classes before this one: with five registered, the new name is
    // "Afx:5". The prefix is also what the search above uses to tell these classes from the
    // others.
    c.name = "Afx:" + std::to_string(classes.size());
    c.style = nClassStyle;
    c.hCursor = hCursor;
    c.hbrBackground = hbrBackground;
    c.hIcon = hIcon;
    // The class keeps its brush for the rest of the run.
    if (reinterpret_cast<uintptr_t>(hbrBackground) > 64)
        hbrBackground->AddRef();
    classes.push_back(std::move(c));
    return classes.back().name.c_str();
}

// ---- creation and destruction ----

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle becomes a position and a size: left 10 and right 110 give x = 10 and a width
    // of 100. A parent object that has no window counts as no parent.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, nID, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* /*pContext*/)
{
    // Create makes child windows.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

// Works in three stages: checks that leave the object untouched, then registration of the handle
// and the surfaces, then WM_CREATE. A handler of WM_CREATE therefore finds a complete window,
// still hidden.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // An object stands for one window at a time, so a second creation fails until DestroyWindow
    // has cleared the handle.
    if (m_hWnd != nullptr || !IsUiThread())
        return FALSE;
    CREATESTRUCT cs{};
    cs.lpCreateParams = lpParam;
    cs.hMenu = nIDorHMenu;
    cs.hwndParent = hWndParent;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    // An override may change any field, so from here on the code reads cs and no longer the
    // parameters.
    if (!PreCreateWindow(cs))
        return FALSE;

    const int nClass = FindClass(cs.lpszClass != nullptr ? cs.lpszClass : "AfxWnd");
    CWnd* pParent = FromHandle(cs.hwndParent);
    // A parent handle that is given but unknown is an error; it does not quietly make a top-level
    // window.
    if (nClass < 0 || (cs.hwndParent != nullptr && pParent == nullptr))
        return FALSE;
    if ((static_cast<DWORD>(cs.style) & WS_CHILD) && pParent == nullptr)
        return FALSE;

    m_nClass = nClass;
    m_dwStyle = static_cast<DWORD>(cs.style) & ~WS_VISIBLE; // shown after WM_CREATE
    m_dwExStyle = cs.dwExStyle;
    // Only child windows have an identifier; for a top-level window hMenu is not stored and the id
    // stays 0.
    m_nID = (static_cast<DWORD>(cs.style) & WS_CHILD) ? static_cast<UINT>(cs.hMenu) : 0;
    m_strText = cs.lpszName != nullptr ? cs.lpszName : "";
    // x = 10 and cx = 120 give right = 130. A negative size counts as 0, so cx = -5 gives right =
    // 10 and an empty window.
    m_rcWindow = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
    m_pSurface =
        std::make_unique<CPixelSurface>(m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top, 0);
    m_hWnd = AllocWindowHandle(this);
    // Must come before WM_CREATE, as its handlers may look this window up by handle or create
    // children that name it as parent.
    WindowMap()[m_hWnd] = this;
    m_pParent = pParent;
    if (pParent != nullptr) {
        pParent->m_children.push_back(this); // new windows go on top
    } else {
        TopLevels().push_back(this);
        // A top-level window has two surfaces: its own pixels and this screen image, into which
        // its children's drawing is copied too.
        m_pScreen = std::make_unique<CPixelSurface>(m_pSurface->Width(), m_pSurface->Height(),
                                                    CPixelSurface::FromColorRef(GetSysColor(COLOR_BTNFACE)));
        if (HaveGui()) {
            m_pWidget = new CWindowWidget(this);
            m_pWidget->setWindowTitle(QString::fromUtf8(m_strText.GetString()));
            m_pWidget->move(m_rcWindow.left, m_rcWindow.top);
            m_pWidget->FitTo(m_pSurface->Width(), m_pSurface->Height(), (m_dwStyle & WS_THICKFRAME) != 0);
        }
    }
    m_bFramePending = true;

    if (HandleMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (m_hWnd == nullptr)
        return FALSE; // destroyed while being created
    // Tests cs.style because the visible bit was left out of m_dwStyle.
    if (static_cast<DWORD>(cs.style) & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

void CWnd::PostNcDestroy() {}

// WM_DESTROY goes out while the children still exist, WM_NCDESTROY once they are gone. Only then
// is the window unlinked from its parent or the top-level list, and its handle freed.
BOOL CWnd::DestroyWindow()
{
    // The markers wndTop and wndBottom, and windows never created, have no
    // entry in the map.
    if (m_hWnd == nullptr || FromHandle(m_hWnd) != this)
        return FALSE;
    HandleMessage(WM_DESTROY, 0, 0);
    // Each child removes itself from m_children as it is destroyed, so the loop takes the last one
    // afresh instead of iterating. A child that refuses is dropped by hand, or the loop would not
    // end.
    while (!m_children.empty()) {
        CWnd* pChild = m_children.back();
        if (!pChild->DestroyWindow()) {
            // Not ours to destroy any more; just forget it.
            m_children.pop_back();
            pChild->m_pParent = nullptr;
        }
    }
    const bool bWasShown = (m_dwStyle & WS_VISIBLE) != 0;
    HandleMessage(WM_NCDESTROY, 0, 0);

    if (m_pParent != nullptr) {
        auto& sib = m_pParent->m_children;
        // Unlinked before the parent is invalidated, so that the invalidation no longer reaches
        // this window.
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // What lay under the window shows again once the parent repaints.
        if (bWasShown)
            m_pParent->InvalidateRect(nullptr, TRUE);
        m_pParent = nullptr;
    } else {
        auto& tops = TopLevels();
        tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
        ReleaseScreen();
    }
    // Contexts may outlive the window, so they are cut loose here; those listed in m_ownedDCs are
    // deleted by the destructor.
    for (CDC* pDC : m_dcs)
        pDC->DetachFromWindow();
    m_dcs.clear();
    WindowMap().erase(m_hWnd);
    FreeWindowHandle(m_hWnd);
    m_hWnd = nullptr;
    m_dwStyle &= ~WS_VISIBLE;
    m_bUpdatePending = m_bErasePending = m_bFramePending = false;
    // Comes last because an override may delete the object; no member is touched afterwards.
    PostNcDestroy();
    return TRUE;
}

void CWnd::ReleaseScreen()
{
    if (m_pWidget != nullptr) {
        m_pWidget->Forget();
        if (!g_bDisplayGone) {
            if (!m_pWidget->NativeWindowGone())
                m_pWidget->hide();
            // Deletion waits for Qt's event loop, since this call may come from inside one of the
            // widget's own event handlers.
            m_pWidget->deleteLater();
        }
        m_pWidget = nullptr;
    }
    m_pScreen.reset();
    m_pendingShow.clear();
}

size_t TopLevelWindowCount()
{
    return TopLevels().size();
}

void DestroyTopLevelWindows(bool bDisplayGone)
{
    g_bDisplayGone = bDisplayGone;
    // A window's WM_DESTROY handling may destroy other top-level windows, so
    // the list is read again after each one.
    while (!TopLevels().empty()) {
        CWnd* pWnd = TopLevels().back();
        // A window that refuses is taken off the list, otherwise the loop would meet it again
        // forever.
        if (!pWnd->DestroyWindow()) {
            auto& tops = TopLevels();
            tops.erase(std::remove(tops.begin(), tops.end(), pWnd), tops.end());
        }
    }
    g_bDisplayGone = false;
}

// ---- relations and texts ----

CWnd* CWnd::GetDlgItem(int nID) const
{
    // Looks at direct children only, from the bottom of the z-order; when two share an id, the
    // lower one is returned.
    for (CWnd* c : m_children)
        if (static_cast<int>(c->m_nID) == nID)
            return c;
    return nullptr;
}

const char* CWnd::GetWindowClassName() const
{
    return m_nClass >= 0 ? Classes()[m_nClass].name.c_str() : "";
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    m_strText = lpszString != nullptr ? lpszString : "";
    OnWindowTextChanged();
}

void CWnd::OnWindowTextChanged()
{
    // With a widget the text is the title. Other windows, including a top-level one created
    // without a QApplication, are repainted instead.
    if (m_pWidget != nullptr)
        m_pWidget->setWindowTitle(QString::fromUtf8(m_strText.GetString()));
    else if (m_hWnd != nullptr)
        InvalidateRect(nullptr, TRUE);
}

int CWnd::GetWindowText(CString& rString) const
{
    rString = m_strText;
    return m_strText.GetLength();
}
