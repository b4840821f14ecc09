// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the program derives its own from it and makes one
// global object (theApp); AfxWinMain, called by main, starts the
// user-interface thread and the display, then runs InitInstance. A program
// whose InitInstance runs its main dialog modally returns FALSE from it and
// ends when the dialog closes; one that returns TRUE enters the message loop
// until PostQuitMessage.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/ControlTypes.h"

class CWnd;

class CWinApp {
  public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // Runs the message loop; returns ExitInstance's code.
    virtual int Run();
    virtual int ExitInstance();

    // Icon resource nID (Resources.h), decoded; the application keeps it
    // until it ends. Null when there is none.
    HICON LoadIcon(UINT nIDResource);

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
};

// The application object, or null before it is constructed.
CWinApp* AfxGetApp();
// What the program's main calls: opens the display (a message and 1 when it
// cannot), runs InitInstance, and Run when it returned TRUE; returns the
// process exit code.
int AfxWinMain(int argc, char** argv);
