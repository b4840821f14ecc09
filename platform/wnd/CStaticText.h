// SPDX-License-Identifier: GPL-3.0-or-later
// The static controls of dialog templates that show a text (SS_LEFT,
// SS_CENTER, SS_RIGHT) or an icon (SS_ICON, the template text "#<icon id>"),
// standing on a Qt label so that screen readers read them and the controls
// after them are named by them. Frames (SS_BLACKFRAME) and the statics the
// program draws itself stay CStatic. CDialog makes them; the program reaches
// them through GetDlgItem and SetWindowText.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CStaticText : public CHostedControl {
  public:
    CStaticText() = default;
    ~CStaticText() override = default;

    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    using CWnd::Create;

    const char* GetControlKind() const override { return "Static"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
    void ShowText(const CString& str) override;
};
