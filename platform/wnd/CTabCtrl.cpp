#include "platform/wnd/CTabCtrl.h"

BOOL CTabCtrl::Create(DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
LONG CTabCtrl::InsertItem(int, LPCTSTR)
{
    return -1;
}
BOOL CTabCtrl::DeleteItem(int)
{
    return FALSE;
}
BOOL CTabCtrl::DeleteAllItems()
{
    return FALSE;
}
int CTabCtrl::GetItemCount() const
{
    return 0;
}
int CTabCtrl::GetCurSel() const
{
    return -1;
}
int CTabCtrl::SetCurSel(int)
{
    return -1;
}
QWidget* CTabCtrl::CreateWidget(QWidget*)
{
    return nullptr;
}
