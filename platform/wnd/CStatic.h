// SPDX-License-Identifier: GPL-3.0-or-later
// A static control: a child window that shows its text on the button face in
// the default font, or a black frame (SS_BLACKFRAME, the dialogs' frames).
// The ruler and the caption strips derive from it; they
// register classes of their own and paint themselves.
#pragma once

#include "platform/wnd/CWnd.h"

class CStatic : public CWnd {
  public:
    CStatic() = default;
    ~CStatic() override = default;

    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    using CWnd::Create;

  protected:
    // The static class's own painting of its text.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
