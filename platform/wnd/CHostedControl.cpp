#include "platform/wnd/CHostedControl.h"

CHostedControl::~CHostedControl()
{
    DestroyWindow();
}

BOOL CHostedControl::DestroyWindow()
{
    return CWnd::DestroyWindow();
}

void CHostedControl::SetAccessibleName(LPCTSTR) {}

CString CHostedControl::GetAccessibleName() const
{
    return CString();
}

BOOL CHostedControl::CreateControl(LPCTSTR, LPCTSTR, DWORD, DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}

void CHostedControl::NotifyCommand(UINT) {}

LRESULT CHostedControl::NotifyParent(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CHostedControl::OnWindowStateChanged() {}
void CHostedControl::OnWindowTextChanged() {}
void CHostedControl::OnFontChanged() {}
void CHostedControl::TakeOverControl(CWnd*) {}
void CHostedControl::ShowText(const CString&) {}

LRESULT CHostedControl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CHostedControl::DestroyWidget() {}
