// Buttons of dialogs: push buttons (BS_PUSHBUTTON, BS_DEFPUSHBUTTON, the
// dialog's Enter key), radio buttons (BS_AUTORADIOBUTTON, also BS_MULTILINE
// and BS_LEFTTEXT; a click checks it and unchecks the other radio buttons of
// its group) and group boxes (BS_GROUPBOX). A click, the space bar or the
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
    void OnFontChanged() override;
};
