// SPDX-License-Identifier: GPL-3.0-or-later
// A window: the base of every window, dialog and control of the program. It
// answers messages through its message map (MessageMap.h), paints through
// WM_ERASEBKGND and WM_PAINT, and keeps its own pixels: a surface the size of
// the window, border included, that GetDC, GetWindowDC and CPaintDC draw on.
//
// What reaches the screen: each top-level window (one without a parent) has a
// Qt widget showing a screen image of its area. Whenever a window draws on
// its own pixels, the drawn part is copied into its top-level's screen image
// at the window's place, cut to its parent's client area, provided the window
// and all its ancestors are visible: once for all that was drawn in a paint
// pass, when the pass ends (or when the screen image is read), in the order
// the parts were drawn. As with the original platform's windows
// without WS_CLIPSIBLINGS, overlapping siblings show what was drawn last; the
// pending painting of one pass runs parents first, then the children from the
// bottom of the z-order to its top. Invalidating a window without
// WS_CLIPCHILDREN invalidates its children too, so that they are painted
// again over the parent's fresh background.
//
// Painting: InvalidateRect adds its rectangle (the whole client area for
// none) to the window's update rectangle, the smallest one holding all that
// was invalidated, and asks for one paint pass, run later on the
// user-interface thread with the posted messages: if erasing was asked for,
// the window gets one WM_ERASEBKGND (with a client-area context; the default
// handling fills it with the class's background brush, if it has one), then
// one WM_PAINT. The erasing context and BeginPaint's (CPaintDC) are clipped
// to the update rectangle, which is rcPaint, so that a window invalidating
// part of itself redraws only that part.
// UpdateWindow runs the window's pending painting at once.
//
// Borders: WS_EX_STATICEDGE draws one pixel, WS_EX_CLIENTEDGE two, WS_BORDER
// (child windows) one; the client area lies inside all of them. Top-level
// windows get their frame and caption from the desktop's window manager.
#pragma once

#include "platform/core/CString.h"
#include "platform/gdi/DrawTarget.h"
#include "platform/wnd/ControlTypes.h"
#include "platform/wnd/MessageMap.h"

#include <memory>
#include <vector>

class CDC;
class CPaintDC;
class CPixelSurface;
class CWindowWidget;
class CDataExchange;
class CCreateContext;
class CFont;
class CMenu;
class QWidget;

class CWnd : public CMessageTarget, public CDrawTarget {
  public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window object of a handle, or null.
    static CWnd* FromHandle(HWND hWnd);

    // Stand for HWND_TOP and HWND_BOTTOM in SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;

    // Creates the window; WM_CREATE has been handled when these return. A
    // child window (WS_CHILD) needs a parent. Returns FALSE when the class is
    // unknown, the parent is missing or WM_CREATE answered −1.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // Sends WM_DESTROY, destroys the child windows, frees the handle.
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void PostNcDestroy();

    // Geometry. Screen coordinates are those of the top-level windows'
    // rectangles; a child's rectangle is given in its parent's client area.
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;

    // Painting.
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
    // The update rectangle (client coordinates) while painting is pending or
    // under way; FALSE, and an empty rectangle, when there is none.
    BOOL GetUpdateRect(LPRECT lpRect) const;
    void UpdateWindow();
    // Contexts on the client area and on the whole window; give them back
    // with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    CDC* BeginPaint(PAINTSTRUCT* lpPaint);
    void EndPaint(const PAINTSTRUCT* lpPaint);

    // Relations and texts.
    CWnd* GetParent() const { return m_pParent; }
    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    CWnd* GetDlgItem(int nID) const;
    // GW_CHILD: the first child in tab order (a dialog's template order);
    // GW_HWNDNEXT / GW_HWNDPREV: the next / previous sibling in that order;
    // GW_OWNER: the owner. Null when there is none.
    CWnd* GetWindow(UINT nCmd) const;
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    const char* GetWindowClassName() const;
    // A control's text reaches its widget; a top-level window's text is its
    // title.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(CString& rString) const;

    // The owner: the window a top-level window (a dialog) was created for,
    // else the parent.
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    // Keyboard focus: a control takes it into its widget; returns the window
    // that had it. GetFocus: the control that has it, or null.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // WS_DISABLED; a disabled window's controls take no input. Returns TRUE
    // when the window was disabled before.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    // Whether the top-level window is minimised. On Linux a minimised window
    // is not painted at all.
    BOOL IsIconic() const;
    // Raises a top-level window above the others and activates it.
    BOOL BringWindowToTop();

    // The dialog's controls by identifier (GetDlgItem above).
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    // Checks nIDCheckButton and unchecks the other buttons nIDFirstButton to
    // nIDLastButton. No BN_CLICKED is sent.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    // Makes this (windowless) object the control nID of pParent, created from
    // a dialog template: it then receives the control's messages and its
    // member functions act on it. FALSE when there is no such control or it
    // is of another kind.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    // Dialog data exchange: runs DoDataExchange with the controls (TRUE:
    // controls to members, validating; FALSE: members to controls). Control
    // notifications to this window that the exchange itself causes are not
    // dispatched while it runs. FALSE when a validation failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Whether notifications from controls to this window are being held back
    // (UpdateData is running on it).
    bool NotificationsLockedOut() const { return m_nLockout > 0; }

    // The font the window's controls use (dialogs: the template's font).
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // The window icon of a top-level window; returns the previous one.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    // The system menu of a top-level window with WS_SYSMENU. A Linux window
    // manager takes no items into its title-bar menu, so this menu is shown
    // as the window's context menu (a right click, the menu key or Shift+F10
    // where no control takes it); choosing an item sends WM_SYSCOMMAND with
    // the item's id. bRevert = TRUE restores the default items and returns
    // null.
    CMenu* GetSystemMenu(BOOL bRevert);

    // Places the control bars among the children with ids nIDFirst to
    // nIDLast along the client area's edges (CBRS_BOTTOM: along the bottom
    // edge at the bar's height, full width) and gives the child nIDLeftOver,
    // if any, the rest. reposQuery only reports the rest in lpRectParam.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    static const CMessageMap* GetThisMessageMap();
    virtual const CMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // For controls that stand on Qt widgets: the widget that shows this
    // window's top-level window, and this window's rectangle in it.
    QWidget* GetHostWidget() const;
    RECT GetRectInHost() const;
    // The screen image of this window's top-level window and the part of it
    // where this window shows (empty when the window is not visible); what
    // the tests read back (platform/wnd/testing/ScreenCapture.h).
    const CPixelSurface* GetScreenImage(RECT* prcShown) const;

  protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the map's WM_COMMAND entries; TRUE when one handled the command.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The default handling of the message being handled now.
    LRESULT Default();

    // The platform's handlers: the default handling of their messages, for
    // derived classes to call as their base.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    // WM_SYSCOMMAND: SC_CLOSE closes, SC_MINIMIZE and SC_RESTORE minimise and
    // restore a top-level window.
    void OnSysCommand(UINT nID, LPARAM lParam);

    // For controls: called when this window's place, visibility or enabled
    // state, or that of one of its ancestors, may have changed.
    virtual void OnWindowStateChanged() {}
    // For controls: the text changed through SetWindowText.
    virtual void OnWindowTextChanged();
    // For controls: the window's font changed.
    virtual void OnFontChanged() {}
    // Kept up to date by controls whose text the user edits, without
    // notifying anyone.
    void SetTextFromControl(const CString& str) { m_strText = str; }
    // The kind of control an object of this class stands for, by window
    // class name ("Edit", "ComboBox", ...); null for windows that are no
    // control. SubclassDlgItem only binds a control of the same kind.
    virtual const char* GetControlKind() const { return nullptr; }
    // Takes over the widget and the state the control object pFrom keeps
    // beside CWnd's, when this object takes over pFrom's window.
    virtual void TakeOverControl(CWnd* pFrom);

  private:
    friend class CDC;
    friend class CPaintDC;
    friend class CWindowWidget;
    friend void PaintPendingWindows();

    // The markers wndTop and wndBottom.
    explicit CWnd(HWND hMarker);

    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };

    // The window as seen by its drawing contexts.
    bool HasWindow() const override { return m_hWnd != nullptr; }
    RECT ClientAreaInWindow() const override;
    CPixelSurface* WindowSurface() const override { return m_pSurface.get(); }
    void SurfaceDrawn(const RECT& rcWindow) override;
    void RegisterDC(CDC* pDC) override;
    void UnregisterDC(CDC* pDC) override;
    void PrepareToPaint(PAINTSTRUCT* ps);
    void PaintNow();
    void PaintPendingFrame();
    void PaintPendingClient();
    std::vector<HWND> ChildHandles() const;
    static void PaintTree(HWND hWnd);
    void DrawFrame();
    void Reposition(const RECT& rcNew, bool bRepaint);
    // lpRect (client coordinates) joins the update rectangle; null: all of it.
    void MarkForPaint(bool bErase, bool bFrame, LPCRECT lpRect = nullptr);
    // A context on the client area clipped to the update rectangle.
    void ClipToUpdate(CDC& dc) const;
    // This window's origin in its top-level window and the part of it that
    // shows there; false when it or an ancestor is hidden.
    bool ShownIn(CWnd** ppTop, int* pX, int* pY, RECT* prcVisible) const;
    bool IsTopLevel() const { return m_pParent == nullptr; }
    // A top-level window: copies what its windows drew since the last time
    // into its screen image, and asks its widget to show those parts.
    void ShowPending();
    void ReleaseScreen();

    CWnd* m_pParent = nullptr;
    std::vector<CWnd*> m_children; // bottom of the z-order first
    RECT m_rcWindow{};
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    UINT m_nID = 0;
    CString m_strText;
    int m_nClass = -1;
    std::unique_ptr<CPixelSurface> m_pSurface;
    std::unique_ptr<CPixelSurface> m_pScreen; // top-level windows only
    CWindowWidget* m_pWidget = nullptr;       // top-level windows only
    // Drawn on a window of this top-level one, not yet on its screen image.
    struct PendingShow {
        HWND hWnd;
        RECT rcWindow; // that window's coordinates
    };
    std::vector<PendingShow> m_pendingShow; // top-level windows only, in the order drawn
    bool m_bUpdatePending = false;
    RECT m_rcUpdate{0, 0, 0, 0}; // client coordinates; empty with nothing pending
    bool m_bErasePending = false;
    bool m_bFramePending = false;
    std::vector<CDC*> m_dcs;      // contexts drawing on this window
    std::vector<CDC*> m_ownedDCs; // those handed out by GetDC and BeginPaint
    CurrentMessage m_current;
    CWnd* m_pOwner = nullptr;
    CFont* m_pFont = nullptr;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    std::unique_ptr<CMenu> m_pSysMenu;
    int m_nLockout = 0;
    friend class CDialog;
    friend class CHostedControl;
    void NotifyStateChanged();
};

// Registers a window class with these styles and background brush (null: the
// window is never erased) and returns its name; the same arguments give the
// same name.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL IsWindow(HWND hWnd);

// Runs the painting that invalidations have asked for, now (it otherwise runs
// with the next posted messages). Benchmarks and tests call it to time or
// read a finished picture.
void PaintPendingWindows();
// The top-level windows (those without a parent) that exist.
size_t TopLevelWindowCount();
// Destroys every top-level window, the newest first; each gets WM_DESTROY, so
// its handlers stop what the window runs (audio among it). Used by the message
// loop when the program is ended from outside. With bDisplayGone the Qt
// widgets that showed them are left alone: the display (or Qt itself, while
// the process exits) may no longer be there to answer.
void DestroyTopLevelWindows(bool bDisplayGone = false);
