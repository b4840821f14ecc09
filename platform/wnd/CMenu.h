// SPDX-License-Identifier: GPL-3.0-or-later
// A menu as the program builds it: the system menu of a dialog
// (CWnd::GetSystemMenu), to which it appends a separator and its About
// entry. On Linux the system menu is shown as the window's context menu.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/ControlTypes.h"

#include <vector>

class CMenu {
  public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // MF_STRING with a command id and a text (UTF-8, '&' marks the
    // mnemonic), or MF_SEPARATOR.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    UINT GetMenuItemCount() const;

    struct Item {
        UINT nFlags = 0;
        UINT nID = 0;
        CString strText;
    };
    const std::vector<Item>& Items() const { return m_items; }

  private:
    std::vector<Item> m_items;
};
