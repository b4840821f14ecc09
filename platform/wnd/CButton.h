// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons of dialogs: push buttons (BS_PUSHBUTTON, BS_DEFPUSHBUTTON, the
// dialog's Enter key), radio buttons (BS_AUTORADIOBUTTON; a click checks it
// and unchecks the other radio buttons of its group; BS_MULTILINE breaks the
// text into lines inside the box, BS_LEFTTEXT puts the circle at the right)
// and group boxes (BS_GROUPBOX). A click, the space bar or the
// button's mnemonic sends BN_CLICKED to the parent. The control panel and
// the dialogs' templates use them.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CButton : public CHostedControl {
  public:
    CButton() = default;
    ~CButton() override = default;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // BST_CHECKED or BST_UNCHECKED (always unchecked for push buttons).
    int GetCheck() const;
    // Sets the check mark without sending BN_CLICKED.
    void SetCheck(int nCheck);
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }

    const char* GetControlKind() const override { return "Button"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
    void ShowText(const CString& str) override;

  private:
    // What a click on a check box or radio button does, however it comes.
    static void OnMarkClicked(HWND hWnd);
};
