// SPDX-License-Identifier: GPL-3.0-or-later
// A tab control: a row of tabs over a framed page area. Other windows (the
// main dialog's control panel) are placed on the page as the control's
// children. Choosing another tab by mouse or keyboard sends WM_NOTIFY with
// TCN_SELCHANGE to the parent. The main dialog's tab is one.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CTabCtrl : public CHostedControl {
  public:
    CTabCtrl() = default;
    ~CTabCtrl() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // Inserts a tab with the text at nItem; returns its index, or −1.
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    int GetItemCount() const;
    // The selected tab, or −1.
    int GetCurSel() const;
    // Selects a tab without notifying; returns the previous one.
    int SetCurSel(int nItem);

    const char* GetControlKind() const override { return "SysTabControl32"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
};
