// CWnd, fifth part: what dialogs and controls ask of any window: the owner,
// focus and enabled state, the dialog items, data exchange, fonts, icons, the
// system menu and the control bars.
#include "platform/wnd/CWnd.h"

#include "platform/gdi/CFont.h"
#include "platform/wnd/CMenu.h"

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
    return nullptr;
}

CWnd* CWnd::GetFocus()
{
    return nullptr;
}

BOOL CWnd::EnableWindow(BOOL)
{
    return FALSE;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd != nullptr && !(m_dwStyle & WS_DISABLED);
}

BOOL CWnd::IsIconic() const
{
    return FALSE;
}

void CWnd::SetDlgItemText(int, LPCTSTR) {}

int CWnd::GetDlgItemText(int, CString& rString) const
{
    rString.Empty();
    return 0;
}

void CWnd::SetDlgItemInt(int, UINT, BOOL) {}

UINT CWnd::GetDlgItemInt(int, BOOL* lpTrans, BOOL) const
{
    if (lpTrans != nullptr)
        *lpTrans = FALSE;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int, UINT, WPARAM, LPARAM)
{
    return 0;
}

void CWnd::CheckRadioButton(int, int, int) {}

int CWnd::GetCheckedRadioButton(int, int) const
{
    return 0;
}

BOOL CWnd::SubclassDlgItem(UINT, CWnd*)
{
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL)
{
    return FALSE;
}

void CWnd::SetFont(CFont* pFont, BOOL)
{
    m_pFont = pFont;
    OnFontChanged();
}

CFont* CWnd::GetFont() const
{
    return m_pFont;
}

HICON CWnd::SetIcon(HICON, BOOL)
{
    return nullptr;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return bBigIcon ? m_hIconBig : m_hIconSmall;
}

CMenu* CWnd::GetSystemMenu(BOOL)
{
    return nullptr;
}

void CWnd::RepositionBars(UINT, UINT, UINT, UINT, LPRECT, LPCRECT, BOOL) {}

void CWnd::OnSysCommand(UINT, LPARAM) {}

void CWnd::TakeOverControl(CWnd*) {}

void CWnd::NotifyStateChanged() {}
