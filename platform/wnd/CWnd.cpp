#include "platform/wnd/CWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiRecord.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/Screen.h"
#include "platform/wnd/WindowWidget.h"

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <deque>
#include <string>
#include <unordered_map>

namespace {

struct WindowClass {
    std::string name;
    UINT style = 0;
    HBRUSH hbrBackground = nullptr;
    HCURSOR hCursor = nullptr;
    HICON hIcon = nullptr;
};

// Registered classes; the first ones are built in. A deque keeps every name
// where it is, as AfxRegisterWndClass hands out pointers to them. Class names compare
// without regard to case, as on the original platform.
std::deque<WindowClass>& Classes()
{
    static std::deque<WindowClass> classes = {
        // The class behind windows created without a class name.
        {"AfxWnd", CS_DBLCLKS, nullptr, nullptr, nullptr},
        // Static controls paint their text on the button face.
        {"Static", 0, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)), nullptr, nullptr},
    };
    return classes;
}

bool SameName(const std::string& a, const char* b)
{
    if (a.size() != std::char_traits<char>::length(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int FindClass(const char* name)
{
    const auto& classes = Classes();
    for (size_t i = 0; i < classes.size(); ++i)
        if (SameName(classes[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// A background brush is a brush handle or a system colour index + 1.
bool BrushColor(HBRUSH hbr, COLORREF* pColor)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
    if (v == 0)
        return false;
    if (v <= 64) {
        *pColor = GetSysColor(static_cast<int>(v) - 1);
        return true;
    }
    if (hbr->m_kind != CGdiRecord::Kind::Brush || hbr->m_bNullBrush)
        return false;
    *pColor = hbr->m_color;
    return true;
}

std::unordered_map<HWND, CWnd*>& WindowMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

std::vector<CWnd*>& TopLevels()
{
    static std::vector<CWnd*> list;
    return list;
}

bool g_bPaintPosted = false;
// Set while top-level windows are destroyed with their display gone.
bool g_bDisplayGone = false;

void SchedulePaintPass()
{
    if (g_bPaintPosted)
        return;
    g_bPaintPosted = true;
    PostToUiThread([] { PaintPendingWindows(); });
}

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

CWnd::~CWnd()
{
    DestroyWindow();
    for (CDC* pDC : m_ownedDCs)
        delete pDC;
    m_ownedDCs.clear();
}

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

BOOL AfxRegisterClass(const WNDCLASS* lpWndClass)
{
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr || lpWndClass->lpszClassName[0] == '\0')
        return FALSE;
    if (FindClass(lpWndClass->lpszClassName) >= 0)
        return TRUE;
    if (reinterpret_cast<uintptr_t>(lpWndClass->hbrBackground) > 64)
        lpWndClass->hbrBackground->AddRef();
    Classes().push_back(WindowClass{lpWndClass->lpszClassName, lpWndClass->style, lpWndClass->hbrBackground,
                                    lpWndClass->hCursor, lpWndClass->hIcon});
    return TRUE;
}

// ---- creation and destruction ----

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, nID, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* /*pContext*/)
{
    // Create makes child windows.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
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
    if (!PreCreateWindow(cs))
        return FALSE;

    const int nClass = FindClass(cs.lpszClass != nullptr ? cs.lpszClass : "AfxWnd");
    CWnd* pParent = FromHandle(cs.hwndParent);
    if (nClass < 0 || (cs.hwndParent != nullptr && pParent == nullptr))
        return FALSE;
    if ((static_cast<DWORD>(cs.style) & WS_CHILD) && pParent == nullptr)
        return FALSE;

    m_nClass = nClass;
    m_dwStyle = static_cast<DWORD>(cs.style) & ~WS_VISIBLE; // shown after WM_CREATE
    m_dwExStyle = cs.dwExStyle;
    m_nID = (static_cast<DWORD>(cs.style) & WS_CHILD) ? static_cast<UINT>(cs.hMenu) : 0;
    m_strText = cs.lpszName != nullptr ? cs.lpszName : "";
    m_rcWindow = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
    m_pSurface =
        std::make_unique<CPixelSurface>(m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top, 0);
    m_hWnd = AllocWindowHandle(this);
    WindowMap()[m_hWnd] = this;
    m_pParent = pParent;
    if (pParent != nullptr) {
        pParent->m_children.push_back(this); // new windows go on top
    } else {
        TopLevels().push_back(this);
        m_pScreen = std::make_unique<CPixelSurface>(m_pSurface->Width(), m_pSurface->Height(),
                                                    CPixelSurface::FromColorRef(GetSysColor(COLOR_BTNFACE)));
        if (HaveGui()) {
            m_pWidget = new CWindowWidget(this);
            m_pWidget->setWindowTitle(QString::fromUtf8(m_strText.GetString()));
            m_pWidget->move(m_rcWindow.left, m_rcWindow.top);
            m_pWidget->setFixedSize(m_pSurface->Width(), m_pSurface->Height());
        }
    }
    m_bFramePending = true;

    if (HandleMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (m_hWnd == nullptr)
        return FALSE; // destroyed while being created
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

BOOL CWnd::DestroyWindow()
{
    // The markers wndTop and wndBottom, and windows never created, have no
    // entry in the map.
    if (m_hWnd == nullptr || FromHandle(m_hWnd) != this)
        return FALSE;
    HandleMessage(WM_DESTROY, 0, 0);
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
    for (CDC* pDC : m_dcs)
        pDC->DetachFromWindow();
    m_dcs.clear();
    WindowMap().erase(m_hWnd);
    FreeWindowHandle(m_hWnd);
    m_hWnd = nullptr;
    m_dwStyle &= ~WS_VISIBLE;
    m_bUpdatePending = m_bErasePending = m_bFramePending = false;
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
            m_pWidget->deleteLater();
        }
        m_pWidget = nullptr;
    }
    m_pScreen.reset();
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
        if (!pWnd->DestroyWindow()) {
            auto& tops = TopLevels();
            tops.erase(std::remove(tops.begin(), tops.end(), pWnd), tops.end());
        }
    }
    g_bDisplayGone = false;
}

// ---- messages ----

LRESULT CWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

const CMessageMap* CWnd::GetThisMessageMap()
{
    static const CMessageMap map{nullptr, nullptr, 0};
    return &map;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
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
            if (e.nMessage == message) {
                *pResult = e.pfn(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(static_cast<DWORD>(wParam));
    const UINT nCode = HIWORD(static_cast<DWORD>(wParam));
    for (const CMessageMap* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (size_t i = 0; i < map->nEntries; ++i) {
            const CMessageMapEntry& e = map->lpEntries[i];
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
        if (pDC == nullptr || m_nClass < 0 || !BrushColor(Classes()[m_nClass].hbrBackground, &color))
            return 0;
        RECT rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, color);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(&ps);
        EndPaint(&ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow();
        return 0;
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

// ---- geometry ----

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
    m_rcWindow = rcNew;
    if (bSized) {
        m_pSurface->Resize(w, h, 0);
        if (m_pScreen)
            m_pScreen->Resize(w, h, CPixelSurface::FromColorRef(GetSysColor(COLOR_BTNFACE)));
        if (m_pWidget != nullptr)
            m_pWidget->setFixedSize(w, h);
    }
    if (IsTopLevel() && m_pWidget != nullptr)
        m_pWidget->move(rcNew.left, rcNew.top);
    if (bSized) {
        RECT rc;
        GetClientRect(&rc);
        HandleMessage(WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>((rc.right & 0xFFFF) | ((rc.bottom & 0xFFFF) << 16)));
    }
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
    const bool bWas = (m_dwStyle & WS_VISIBLE) != 0;
    if (nCmdShow == SW_HIDE) {
        if (!bWas)
            return FALSE;
        m_dwStyle &= ~WS_VISIBLE;
        if (m_pParent != nullptr)
            m_pParent->InvalidateRect(nullptr, TRUE);
        else if (m_pWidget != nullptr)
            m_pWidget->hide();
        return TRUE;
    }
    m_dwStyle |= WS_VISIBLE;
    if (m_pWidget != nullptr) {
        if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE)
            m_pWidget->showMinimized();
        else if (nCmdShow == SW_SHOWMAXIMIZED)
            m_pWidget->showMaximized();
        else
            m_pWidget->showNormal();
    }
    if (!bWas)
        MarkForPaint(true, true);
    return bWas ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    for (const CWnd* w = this; w != nullptr; w = w->m_pParent)
        if (w->m_hWnd == nullptr || !(w->m_dwStyle & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

int CWnd::SetDlgCtrlID(int nID)
{
    const int old = static_cast<int>(m_nID);
    m_nID = static_cast<UINT>(nID);
    return old;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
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

// ---- painting ----

void CWnd::MarkForPaint(bool bErase, bool bFrame)
{
    if (m_hWnd == nullptr)
        return;
    m_bUpdatePending = true;
    m_bErasePending = m_bErasePending || bErase;
    m_bFramePending = m_bFramePending || bFrame;
    // Without WS_CLIPCHILDREN the parent paints over its children, so they
    // are painted again after it.
    if (!(m_dwStyle & WS_CLIPCHILDREN))
        for (CWnd* c : m_children)
            c->MarkForPaint(bErase, true);
    SchedulePaintPass();
}

void CWnd::InvalidateRect(LPCRECT /*lpRect*/, BOOL bErase)
{
    MarkForPaint(bErase != FALSE, false);
}

void CWnd::ValidateRect(LPCRECT /*lpRect*/)
{
    m_bUpdatePending = false;
    m_bErasePending = false;
}

void CWnd::UpdateWindow()
{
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
    std::vector<HWND> children = w->ChildHandles();
    for (HWND h : children)
        if (CWnd* c = CWnd::FromHandle(h); c != nullptr && c->IsWindowVisible())
            c->PaintPendingFrame();
    for (HWND h : children)
        PaintTree(h);
}

void PaintPendingWindows()
{
    g_bPaintPosted = false;
    std::vector<HWND> tops;
    for (CWnd* w : TopLevels())
        tops.push_back(w->m_hWnd);
    for (HWND h : tops) {
        if (CWnd* w = CWnd::FromHandle(h); w != nullptr && w->IsWindowVisible())
            w->PaintPendingFrame();
        CWnd::PaintTree(h);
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
        m_bErasePending = false;
        CDC dc;
        dc.AttachToWindow(this, false);
        HandleMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    }
    if (m_bUpdatePending && m_hWnd != nullptr) {
        m_bUpdatePending = false;
        HandleMessage(WM_PAINT, 0, 0);
    }
}

void CWnd::DrawFrame()
{
    CPixelSurface& s = *m_pSurface;
    RECT rc = s.Bounds();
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
        ps->fErase = HandleMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0) == 0;
    }
    GetClientRect(&ps->rcPaint);
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* lpPaint)
{
    if (lpPaint == nullptr || m_hWnd == nullptr)
        return nullptr;
    PrepareToPaint(lpPaint);
    CDC* pDC = new CDC;
    pDC->AttachToWindow(this, false);
    m_ownedDCs.push_back(pDC);
    lpPaint->hdc = pDC->m_hDC;
    return pDC;
}

void CWnd::EndPaint(const PAINTSTRUCT* lpPaint)
{
    if (lpPaint != nullptr)
        ReleaseDC(CDC::FromHandle(lpPaint->hdc));
}

CDC* CWnd::GetDC()
{
    if (m_hWnd == nullptr)
        return nullptr;
    CDC* pDC = new CDC;
    pDC->AttachToWindow(this, false);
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
    if (pDC == nullptr || it == m_ownedDCs.end())
        return 0;
    m_ownedDCs.erase(it);
    delete pDC;
    return 1;
}

void CWnd::RegisterDC(CDC* pDC)
{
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
    if (!ShownIn(&pTop, &ox, &oy, &visible))
        return;
    const RECT dst = IntersectRects(OffsetRectBy(rcWindow, ox, oy), visible);
    if (IsEmptyRect(dst))
        return;
    pTop->m_pScreen->Copy(dst.left, dst.top, *m_pSurface, OffsetRectBy(dst, -ox, -oy));
    if (pTop->m_pWidget != nullptr)
        pTop->m_pWidget->update(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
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
    return pTop->m_pScreen.get();
}
