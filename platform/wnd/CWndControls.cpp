// SPDX-License-Identifier: GPL-3.0-or-later
// CWnd, fifth part: what dialogs and controls ask of any window: the owner,
// focus and enabled state, the dialog items, data exchange, fonts, icons, the
// system menu and the control bars.
#include "platform/wnd/CWnd.h"

#include "platform/core/Messages.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/CMenu.h"
#include "platform/wnd/CToolBar.h"
#include "platform/wnd/WindowRegistry.h"
#include "platform/wnd/WindowWidget.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstring>

namespace {

// Holds the services that dialogs and controls share, built on the child list and the handle map.
// The order of m_children doubles as tab order: GetWindow walks it, RepositionBars lays bars out
// along it, and SubclassDlgItem keeps a control's place in it while moving the window to another
// object. Calls that run handlers, such as NotifyStateChanged and UpdateData, keep handles and
// look them up again, because a handler may destroy windows. UpdateData also raises m_nLockout,
// which holds back control notifications during the exchange.
QIcon IconFromHandle(HICON hIcon)
{
    if (hIcon == nullptr || hIcon->width <= 0 || hIcon->height <= 0)
        return QIcon();
    QImage image(hIcon->width, hIcon->height, QImage::Format_ARGB32);
    // Copied row by row, as the image's rows are reached through scanLine. For an icon 16 pixels
    // wide, row 2 starts at element 32 and takes 64 bytes.
    for (int y = 0; y < hIcon->height; ++y)
        std::memcpy(image.scanLine(y), hIcon->argb.data() + static_cast<size_t>(y) * hIcon->width,
                    static_cast<size_t>(hIcon->width) * 4);
    return QIcon(QPixmap::fromImage(image));
}

void FillDefaultSystemMenu(CMenu& menu, DWORD dwStyle)
{
    if (dwStyle & WS_MINIMIZEBOX)
        menu.AppendMenu(MF_STRING, SC_MINIMIZE, "最小化(&N)");
    menu.AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)");
}

} // namespace

CWnd* CWnd::GetOwner() const
{
    return m_pOwner != nullptr ? m_pOwner : m_pParent;
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    m_pOwner = pOwnerWnd;
}

CWnd* CWnd::SetFocus()
{
    // Read before the focus moves, since it is the return value.
    CWnd* pOld = GetFocus();
    // Only a hosted control with a widget can take the focus; for other windows nothing changes
    // and the current holder is still returned.
    if (auto* pCtl = dynamic_cast<CHostedControl*>(this); pCtl != nullptr && pCtl->GetControlWidget() != nullptr) {
        QWidget* pHost = GetHostWidget();
        // Qt gives a widget keyboard input only while its window is active, so the host is
        // activated first.
        if (pHost != nullptr && pHost->isVisible() && !pHost->isActiveWindow())
            pHost->activateWindow();
        pCtl->GetControlWidget()->setFocus(Qt::OtherFocusReason);
    }
    return pOld;
}

CWnd* CWnd::GetFocus()
{
    // The focus may sit on an inner widget of a control, so the search climbs the parents until
    // one belongs to a control.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (CHostedControl* pCtl = CHostedControl::FromWidget(w))
            return pCtl;
    return nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (m_hWnd == nullptr)
        return FALSE;
    const BOOL bWasDisabled = (m_dwStyle & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable)
        m_dwStyle &= ~WS_DISABLED;
    else
        m_dwStyle |= WS_DISABLED;
    if (m_pWidget != nullptr)
        m_pWidget->setEnabled(bEnable != FALSE);
    // Notifies only on a real change: disabled before and bEnable TRUE compares TRUE with FALSE
    // and notifies; disabled before and bEnable FALSE compares TRUE with TRUE and does not. The
    // children's own WS_DISABLED bits stay as they are.
    if (bWasDisabled != (bEnable ? FALSE : TRUE))
        NotifyStateChanged();
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    // Tests this window's own bit only; a disabled parent does not make the answer FALSE.
    return m_hWnd != nullptr && !(m_dwStyle & WS_DISABLED);
}

BOOL CWnd::IsIconic() const
{
    return m_pParent == nullptr && m_pWidget != nullptr && m_pWidget->isMinimized() ? TRUE : FALSE;
}

void CWnd::NotifyStateChanged()
{
    if (m_hWnd == nullptr)
        return;
    OnWindowStateChanged();
    // Works on a copied list of handles, since a handler may destroy children or change their
    // order during the walk.
    for (HWND h : ChildHandles())
        if (CWnd* c = FromHandle(h))
            c->NotifyStateChanged();
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    switch (nCmd) {
    case GW_CHILD:
        return m_children.empty() ? nullptr : m_children.front();
    case GW_OWNER:
        // Unlike GetOwner, this does not fall back to the parent.
        return m_pOwner;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        if (m_pParent == nullptr)
            return nullptr;
        // With children A, B and C, the next after A is B, the one before A is null and so is the
        // next after C.
        const auto& sib = m_pParent->m_children;
        auto it = std::find(sib.begin(), sib.end(), this);
        if (it == sib.end())
            return nullptr;
        if (nCmd == GW_HWNDNEXT)
            return it + 1 == sib.end() ? nullptr : *(it + 1);
        return it == sib.begin() ? nullptr : *(it - 1);
    }
    default:
        return nullptr;
    }
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* p = GetDlgItem(nID))
        p->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing control yields an empty string and 0, not the caller's old text.
    rString.Empty();
    if (CWnd* p = GetDlgItem(nID))
        return p->GetWindowText(rString);
    return 0;
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    // Both ends count. For 10 to 12 with 11 to check, 10 and 12 are unchecked; ids without a
    // button are skipped, and a check id outside the range unchecks the whole group.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (auto* p = dynamic_cast<CButton*>(GetDlgItem(id)))
            p->SetCheck(id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr || m_hWnd != nullptr)
        return FALSE;
    CWnd* pFrom = pParent->GetDlgItem(static_cast<int>(nID));
    // A control with drawing contexts registered or handed out is refused, because those contexts
    // stay tied to pFrom.
    if (pFrom == nullptr || pFrom == this || !pFrom->m_dcs.empty() || !pFrom->m_ownedDCs.empty())
        return FALSE;
    const char* mine = GetControlKind();
    const char* theirs = pFrom->GetControlKind();
    if (mine == nullptr || theirs == nullptr || std::strcmp(mine, theirs) != 0)
        return FALSE;

    // This object becomes the window: same handle, same place among its
    // siblings (the tab order), same children.
    m_hWnd = pFrom->m_hWnd;
    m_pParent = pFrom->m_pParent;
    // Replaced in place, so the tab order is unchanged. m_pParent is not null here: pFrom was
    // found among pParent's children.
    std::replace(m_pParent->m_children.begin(), m_pParent->m_children.end(), pFrom, this);
    m_children = std::move(pFrom->m_children);
    for (CWnd* c : m_children)
        c->m_pParent = this;
    m_rcWindow = pFrom->m_rcWindow;
    m_dwStyle = pFrom->m_dwStyle;
    m_dwExStyle = pFrom->m_dwExStyle;
    m_nID = pFrom->m_nID;
    m_strText = pFrom->m_strText;
    m_nClass = pFrom->m_nClass;
    m_pSurface = std::move(pFrom->m_pSurface);
    m_bUpdatePending = pFrom->m_bUpdatePending;
    m_rcUpdate = pFrom->m_rcUpdate;
    m_bErasePending = pFrom->m_bErasePending;
    m_bFramePending = pFrom->m_bFramePending;
    m_pOwner = pFrom->m_pOwner;
    m_pFont = pFrom->m_pFont;
    // The map and the handle itself must both point to this object; otherwise messages and lookups
    // by handle would still reach pFrom.
    WindowRegistry::WindowMap()[m_hWnd] = this;
    RebindWindowHandle(m_hWnd, this);
    // Called once the handle and CWnd's state are in place, and before pFrom is emptied, so an
    // override can use both objects.
    TakeOverControl(pFrom);

    // With no handle, pFrom's destructor finds nothing to destroy and leaves the window to its new
    // object.
    pFrom->m_hWnd = nullptr;
    pFrom->m_pParent = nullptr;
    pFrom->m_children.clear();
    pFrom->m_dwStyle = 0;
    pFrom->m_bUpdatePending = pFrom->m_bErasePending = pFrom->m_bFramePending = false;
    return TRUE;
}

void CWnd::TakeOverControl(CWnd* /*pFrom*/) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    if (m_hWnd == nullptr)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    const HWND hWnd = m_hWnd;
    // A counter and not a flag, so that a nested exchange does not release the lock of the outer
    // one.
    ++m_nLockout;
    BOOL bOK = TRUE;
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        bOK = FALSE;
    }
    // The exchange may have ended the window (a handler of a message box's
    // loop); only touch it while it lives.
    if (FromHandle(hWnd) == this)
        --m_nLockout;
    return bOK;
}

void CWnd::SetFont(CFont* pFont, BOOL /*bRedraw*/)
{
    // Only the pointer is kept, so the font must outlive its use by this window.
    m_pFont = pFont;
    OnFontChanged();
}

CFont* CWnd::GetFont() const
{
    return m_pFont;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    HICON& slot = bBigIcon ? m_hIconBig : m_hIconSmall;
    HICON old = slot;
    slot = hIcon;
    if (m_pWidget != nullptr) {
        QIcon icon;
        // Both icons go into one QIcon, from which Qt picks the size it needs.
        for (HICON h : {m_hIconBig, m_hIconSmall})
            if (h != nullptr)
                for (const QSize& size : IconFromHandle(h).availableSizes())
                    icon.addPixmap(IconFromHandle(h).pixmap(size));
        m_pWidget->setWindowIcon(icon);
    }
    return old;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert)
{
    if (m_hWnd == nullptr || m_pParent != nullptr || !(m_dwStyle & WS_SYSMENU))
        return nullptr;
    if (bRevert) {
        // Frees the menu, so pointers returned earlier become invalid; the next call with FALSE
        // builds the default items again.
        m_pSysMenu.reset();
        return nullptr;
    }
    if (!m_pSysMenu) {
        m_pSysMenu = std::make_unique<CMenu>();
        FillDefaultSystemMenu(*m_pSysMenu, m_dwStyle);
    }
    return m_pSysMenu.get();
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    if (m_hWnd == nullptr)
        return;
    RECT rc;
    if (lpRectClient != nullptr)
        rc = *lpRectClient;
    else
        GetClientRect(&rc);
    const bool bQuery = nFlag == reposQuery;
    // Bars are placed in child order, each taking its strip from what the earlier ones left in rc.
    // In a client area 300 by 200, a bottom bar 20 high gets 180 to 200 and the rest ends at 180.
    for (HWND h : ChildHandles()) {
        auto* pBar = dynamic_cast<CToolBar*>(FromHandle(h));
        if (pBar == nullptr || pBar->GetDlgCtrlID() < static_cast<int>(nIDFirst) ||
            pBar->GetDlgCtrlID() > static_cast<int>(nIDLast) || !(pBar->GetStyle() & WS_VISIBLE))
            continue;
        const DWORD align = pBar->GetStyle() & CBRS_ALIGN_ANY;
        // A bar without any alignment bit counts as horizontal and lands at the top, in the last
        // branch below.
        const bool bHorz = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0 || align == 0;
        const SIZE size = pBar->CalcFixedLayout(bStretch, bHorz ? TRUE : FALSE);
        RECT place = rc;
        if (align & CBRS_ALIGN_BOTTOM) {
            place.top = rc.bottom - size.cy;
            rc.bottom = place.top;
        } else if (align & CBRS_ALIGN_LEFT) {
            place.right = rc.left + size.cx;
            rc.left = place.right;
        } else if (align & CBRS_ALIGN_RIGHT) {
            place.left = rc.right - size.cx;
            rc.right = place.left;
        } else {
            place.bottom = rc.top + size.cy;
            rc.top = place.bottom;
        }
        if (!bQuery)
            pBar->MoveWindow(&place);
    }
    if (bQuery) {
        if (lpRectParam != nullptr)
            *lpRectParam = rc;
        return;
    }
    // An id of 0 means no such child, even if a child with id 0 exists.
    if (CWnd* pLeftOver = GetDlgItem(static_cast<int>(nIDLeftOver)); pLeftOver != nullptr && nIDLeftOver != 0)
        pLeftOver->MoveWindow(&rc);
}

void CWnd::OnSysCommand(UINT /*nID*/, LPARAM /*lParam*/)
{
    // The parameters are not needed, as Default works on the message being handled now.
    Default();
}
