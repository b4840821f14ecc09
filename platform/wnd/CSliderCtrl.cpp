#include "platform/wnd/CSliderCtrl.h"

BOOL CSliderCtrl::Create(DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
void CSliderCtrl::SetRange(int, int, BOOL) {}
void CSliderCtrl::SetRangeMin(int, BOOL) {}
void CSliderCtrl::SetRangeMax(int, BOOL) {}
void CSliderCtrl::GetRange(int& a, int& b) const
{
    a = b = 0;
}
int CSliderCtrl::GetRangeMin() const
{
    return 0;
}
int CSliderCtrl::GetRangeMax() const
{
    return 0;
}
void CSliderCtrl::SetPos(int) {}
int CSliderCtrl::GetPos() const
{
    return 0;
}
void CSliderCtrl::SetTicFreq(int) {}
int CSliderCtrl::SetLineSize(int)
{
    return 0;
}
int CSliderCtrl::GetLineSize() const
{
    return 0;
}
int CSliderCtrl::SetPageSize(int)
{
    return 0;
}
int CSliderCtrl::GetPageSize() const
{
    return 0;
}
QWidget* CSliderCtrl::CreateWidget(QWidget*)
{
    return nullptr;
}
LRESULT CSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CHostedControl::WindowProc(message, wParam, lParam);
}
