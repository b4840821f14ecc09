// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CMenu.h"

// Builds the menu as a list in call order; a separator keeps only its flags, so an id or text
// passed with it is dropped.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    Item item;
    item.nFlags = nFlags;
    if (!(nFlags & MF_SEPARATOR)) {
        item.nID = static_cast<UINT>(nIDNewItem);
        item.strText = lpszNewItem != nullptr ? lpszNewItem : "";
    }
    m_items.push_back(item);
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const
{
    return static_cast<UINT>(m_items.size());
}
