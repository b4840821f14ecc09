// SPDX-License-Identifier: GPL-3.0-or-later
// A single-line edit control (ES_AUTOHSCROLL: the text scrolls sideways as
// it grows). Its text is read and written through GetWindowText and
// SetWindowText (or the parent's Get/SetDlgItemText);
// every change of the text, typed or set, sends EN_CHANGE to the parent, as
// on the original platform. The end of an input (Enter, or the focus
// leaving the edit after a change) sends EN_KILLFOCUS: Enter in an edit of a
// nested dialog goes no further than the edit (CDialogKeys), so this is where
// a page learns that a value was typed out. The control panel's frequency
// edit is one.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CEdit : public CHostedControl {
  public:
    CEdit() = default;
    ~CEdit() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // Selects characters nStartChar up to nEndChar (−1: to the end).
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);

    const char* GetControlKind() const override { return "Edit"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
    void ShowText(const CString& str) override;
    bool IsNamedByText() const override { return false; }
};
