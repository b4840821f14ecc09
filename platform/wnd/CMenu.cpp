#include "platform/wnd/CMenu.h"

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

int CMenu::Find(UINT nItem, UINT nFlags) const
{
    if (nFlags & MF_BYPOSITION)
        return nItem < m_items.size() ? static_cast<int>(nItem) : -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(m_items[i].nFlags & MF_SEPARATOR) && m_items[i].nID == nItem)
            return static_cast<int>(i);
    return -1;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    const int i = Find(nPosition, nFlags);
    if (i < 0)
        return FALSE;
    m_items.erase(m_items.begin() + i);
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const
{
    return static_cast<UINT>(m_items.size());
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size())
        return static_cast<UINT>(-1);
    return m_items[static_cast<size_t>(nPos)].nID;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const int i = Find(nIDItem, nFlags);
    rString = i < 0 ? CString() : m_items[static_cast<size_t>(i)].strText;
    return rString.GetLength();
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    const int i = Find(nIDEnableItem, nEnable & MF_BYPOSITION);
    if (i < 0)
        return static_cast<UINT>(-1);
    Item& item = m_items[static_cast<size_t>(i)];
    const UINT old = item.nFlags & (MF_GRAYED | MF_DISABLED);
    item.nFlags = (item.nFlags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}
