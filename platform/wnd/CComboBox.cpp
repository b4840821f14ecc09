#include "platform/wnd/CComboBox.h"

BOOL CComboBox::Create(DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
int CComboBox::AddString(LPCTSTR)
{
    return CB_ERR;
}
int CComboBox::InsertString(int, LPCTSTR)
{
    return CB_ERR;
}
int CComboBox::DeleteString(UINT)
{
    return CB_ERR;
}
void CComboBox::ResetContent() {}
int CComboBox::GetCount() const
{
    return 0;
}
int CComboBox::GetCurSel() const
{
    return CB_ERR;
}
int CComboBox::SetCurSel(int)
{
    return CB_ERR;
}
void CComboBox::GetLBText(int, CString& r) const
{
    r.Empty();
}
int CComboBox::GetLBTextLen(int) const
{
    return CB_ERR;
}
QWidget* CComboBox::CreateWidget(QWidget*)
{
    return nullptr;
}
void CComboBox::OnWindowStateChanged() {}
