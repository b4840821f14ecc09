#include "platform/wnd/CEdit.h"

BOOL CEdit::Create(DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
void CEdit::SetSel(int, int, BOOL) {}
void CEdit::GetSel(int& s, int& e) const
{
    s = e = 0;
}
void CEdit::SetReadOnly(BOOL) {}
QWidget* CEdit::CreateWidget(QWidget*)
{
    return nullptr;
}
void CEdit::ShowText(const CString&) {}
