// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's name, version and what it is for. Opened
// modally from the main dialog's system menu.
#pragma once

#include "platform/wnd/CDialog.h"

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
    ~CAboutDlg() override = default;
};
