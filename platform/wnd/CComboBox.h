// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list combo box (CBS_DROPDOWNLIST): a closed box showing the
// selected item, opening to a list. The height given at creation (in a
// template) is that of the open list; the closed box gets the platform's
// usual height. A change of the selection by the user sends CBN_SELCHANGE to
// the parent; SetCurSel sends nothing. The control panel's mode lists are
// two of them.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CComboBox : public CHostedControl {
  public:
    CComboBox() = default;
    ~CComboBox() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // Appends an item; returns its index, or CB_ERR.
    int AddString(LPCTSTR lpszString);
    int InsertString(int nIndex, LPCTSTR lpszString);
    // Removes every item; nothing is selected after.
    void ResetContent();
    int GetCount() const;
    // The selected index, or CB_ERR when nothing is selected.
    int GetCurSel() const;
    // Selects an item (−1: none); returns the index, or CB_ERR when it is out
    // of range.
    int SetCurSel(int nSelect);
    // The text of an item; an empty string for an index out of range.
    void GetLBText(int nIndex, CString& rString) const;

    const char* GetControlKind() const override { return "ComboBox"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
    void OnFontChanged() override;
};
