#include "platform/wnd/CToolBar.h"

BOOL CToolBar::Create(CWnd*, DWORD, UINT)
{
    return FALSE;
}
BOOL CToolBar::CreateEx(CWnd*, DWORD, DWORD, RECT, UINT)
{
    return FALSE;
}
BOOL CToolBar::LoadBitmap(UINT)
{
    return FALSE;
}
BOOL CToolBar::SetButtons(const UINT*, int)
{
    return FALSE;
}
void CToolBar::SetButtonStyle(int, UINT) {}
UINT CToolBar::GetButtonStyle(int) const
{
    return 0;
}
UINT CToolBar::GetItemID(int) const
{
    return 0;
}
int CToolBar::CommandToIndex(UINT) const
{
    return -1;
}
int CToolBar::GetCount() const
{
    return 0;
}
void CToolBar::GetItemRect(int, LPRECT r) const
{
    *r = RECT{0, 0, 0, 0};
}
SIZE CToolBar::CalcFixedLayout(BOOL, BOOL) const
{
    return SIZE{0, 0};
}
void CToolBar::SetSizes(SIZE, SIZE) {}
QWidget* CToolBar::CreateWidget(QWidget*)
{
    return nullptr;
}
void CToolBar::Rebuild() {}
void CToolBar::Click(int) {}
