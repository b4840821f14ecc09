// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: registers the program's resources, runs the main
// dialog modally and ends when it closes. main() hands control to it.
#pragma once

#include "platform/wnd/CWinApp.h"

class CZelkApp : public CWinApp {
  public:
    CZelkApp();
    BOOL InitInstance() override;
};

extern CZelkApp theApp;
