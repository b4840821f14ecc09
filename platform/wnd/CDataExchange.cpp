#include "platform/wnd/CDataExchange.h"

#include "platform/wnd/CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int)
{
    return nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int)
{
    return nullptr;
}

void CDataExchange::Fail()
{
    throw CUserException{};
}

void DDX_Text(CDataExchange*, int, int&) {}
void DDX_Text(CDataExchange*, int, UINT&) {}
void DDX_Text(CDataExchange*, int, CString&) {}
void DDV_MinMaxInt(CDataExchange*, int, int, int) {}
void DDX_Control(CDataExchange*, int, CWnd&) {}
