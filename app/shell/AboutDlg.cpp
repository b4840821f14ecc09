// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/AboutDlg.h"

#include "res/ResourceIds.h"

// Ties the About box to its template; CDialog does the rest.
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
