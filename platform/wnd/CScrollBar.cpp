#include "platform/wnd/CScrollBar.h"

BOOL CScrollBar::Create(DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
void CScrollBar::SetScrollRange(int, int, BOOL) {}
void CScrollBar::GetScrollRange(LPINT a, LPINT b) const
{
    *a = *b = 0;
}
int CScrollBar::SetScrollPos(int, BOOL)
{
    return 0;
}
int CScrollBar::GetScrollPos() const
{
    return 0;
}
QWidget* CScrollBar::CreateWidget(QWidget*)
{
    return nullptr;
}
