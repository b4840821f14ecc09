#include "platform/wnd/CButton.h"

BOOL CButton::Create(LPCTSTR, DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
int CButton::GetCheck() const
{
    return BST_UNCHECKED;
}
void CButton::SetCheck(int) {}
QWidget* CButton::CreateWidget(QWidget*)
{
    return nullptr;
}
void CButton::ShowText(const CString&) {}
