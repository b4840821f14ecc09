#include "app/ZelkApp.h"

#include "app/ZelkDlg.h"

CZelkApp theApp;

CZelkApp::CZelkApp() = default;

BOOL CZelkApp::InitInstance()
{
    CZelkDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
