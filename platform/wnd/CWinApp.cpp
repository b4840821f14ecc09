// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CWinApp.h"

#include "platform/gdi/Icon.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/MessageLoop.h"
#include "platform/wnd/Resources.h"

#include <cstdio>
#include <vector>

namespace {
// Keeps the one application object and drives its life from start to exit code. The constructor
// records the object here, so it must exist before AfxWinMain runs, which fetches it and calls its
// virtual methods in order.
CWinApp* g_pApp = nullptr;
std::vector<HICON> g_loadedIcons; // kept until the application ends
} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName)
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    // A later object may have replaced this one, and its registration must stay.
    if (g_pApp == this)
        g_pApp = nullptr;
    for (HICON h : g_loadedIcons)
        DestroyIcon(h);
    g_loadedIcons.clear();
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT nIDResource)
{
    const BYTE* pData = nullptr;
    size_t nBytes = 0;
    if (!FindIconImage(nIDResource, &pData, &nBytes))
        return nullptr;
    HICON hIcon = CreateIconFromImageData(pData, nBytes);
    // Each successful call adds a new handle, even for the same id; the destructor frees them, so
    // callers must not.
    if (hIcon != nullptr)
        g_loadedIcons.push_back(hIcon);
    return hIcon;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    if (!InitApplication(argc, argv))
        return 1; // it has said why
    int code = 0;
    // Run ends in ExitInstance itself, so only the other branch calls it directly.
    if (pApp->InitInstance())
        code = pApp->Run();
    else
        code = pApp->ExitInstance();
    pApp->m_pMainWnd = nullptr;
    ExitApplication();
    return code;
}
