#include "app/ZelkApp.h"

#include "app/ZelkDlg.h"
#include "res/ProgramResources.h"

CZelkApp theApp;

CZelkApp::CZelkApp() = default;

BOOL CZelkApp::InitInstance()
{
    // On the user-interface thread, before the first dialog needs a template.
    RegisterProgramResources();
    CZelkDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
