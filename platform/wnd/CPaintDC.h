// SPDX-License-Identifier: GPL-3.0-or-later
// The context a WM_PAINT handler draws with: it takes the window's pending
// painting on itself (erasing first if that was asked for and not done yet)
// and draws on the client area.
#pragma once

#include "platform/gdi/CDC.h"

class CWnd;

class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override = default;

    PAINTSTRUCT m_ps{};
};
