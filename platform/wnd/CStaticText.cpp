#include "platform/wnd/CStaticText.h"

BOOL CStaticText::Create(LPCTSTR, DWORD, const RECT&, CWnd*, UINT)
{
    return FALSE;
}
QWidget* CStaticText::CreateWidget(QWidget*)
{
    return nullptr;
}
void CStaticText::ShowText(const CString&) {}
