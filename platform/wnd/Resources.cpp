// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/Resources.h"

#include "platform/wnd/ControlTypes.h"

#include <map>
#include <string>
#include <strings.h>

namespace {

// Holds only a pointer and a length: the bytes are not copied or freed here, so they must outlive
// the registry's use of them.
struct Image {
    const BYTE* pData = nullptr;
    size_t nBytes = 0;
};

// One map per kind, so a dialog, a string and an icon may share the same number without replacing
// each other.
struct Registry {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::string> strings;
    std::map<UINT, Image> icons;
    std::map<UINT, Image> bitmaps;
};

// Built on the first call, so registering works even during static initialisation. The maps have
// no lock.
Registry& Reg()
{
    static Registry r;
    return r;
}

bool LoadFromTable(UINT nID, std::string& rText)
{
    auto it = Reg().strings.find(nID);
    if (it == Reg().strings.end())
        return false;
    rText = it->second;
    return true;
}

void HookStrings()
{
    CString::SetStringLoader(&LoadFromTable);
}

// Either out pointer may be null when the caller doesn't need it; on a miss neither is written.
BOOL FindImage(const std::map<UINT, Image>& images, UINT nID, const BYTE** ppData, size_t* pnBytes)
{
    auto it = images.find(nID);
    if (it == images.end())
        return FALSE;
    if (ppData != nullptr)
        *ppData = it->second.pData;
    if (pnBytes != nullptr)
        *pnBytes = it->second.nBytes;
    return TRUE;
}

} // namespace

void RegisterResources(const ResourceTable& table)
{
    for (const DialogTemplate& d : table.dialogs)
        RegisterDialogTemplate(d);
    for (const StringResource& s : table.strings)
        RegisterString(s.nID, s.lpszText);
    for (const ImageResource& i : table.icons)
        RegisterIconImage(i.nID, i.pData, i.nBytes);
    for (const ImageResource& b : table.bitmaps)
        RegisterBitmapImage(b.nID, b.pData, b.nBytes);
}

void RegisterDialogTemplate(const DialogTemplate& dlg)
{
    // Copies the item vector, but the text pointers inside still refer to the caller's strings.
    // Registering the same number again overwrites the entry in place, so a pointer from
    // FindDialogTemplate then sees the new contents.
    Reg().dialogs[dlg.nID] = dlg;
}

void RegisterString(UINT nID, LPCSTR lpszText)
{
    HookStrings();
    // Null becomes an empty string, as std::string can't be assigned from null; the number still
    // counts as found.
    Reg().strings[nID] = lpszText != nullptr ? lpszText : "";
}

void RegisterIconImage(UINT nID, const BYTE* pData, size_t nBytes)
{
    Reg().icons[nID] = Image{pData, nBytes};
}

void RegisterBitmapImage(UINT nID, const BYTE* pData, size_t nBytes)
{
    Reg().bitmaps[nID] = Image{pData, nBytes};
}

const DialogTemplate* FindDialogTemplate(UINT nID)
{
    auto it = Reg().dialogs.find(nID);
    return it == Reg().dialogs.end() ? nullptr : &it->second;
}

BOOL FindIconImage(UINT nID, const BYTE** ppData, size_t* pnBytes)
{
    return FindImage(Reg().icons, nID, ppData, pnBytes);
}

BOOL FindBitmapImage(UINT nID, const BYTE** ppData, size_t* pnBytes)
{
    return FindImage(Reg().bitmaps, nID, ppData, pnBytes);
}

BOOL LoadStringResource(UINT nID, CString& rString)
{
    std::string text;
    const bool found = LoadFromTable(nID, text);
    // Assigned on a miss too, which clears whatever the caller's string held.
    rString = text;
    return found ? TRUE : FALSE;
}

bool DialogItemTemplate::IsClass(const char* pszClass) const
{
    return lpszClass != nullptr && strcasecmp(lpszClass, pszClass) == 0;
}

bool DialogItemTemplate::IsTextStatic() const
{
    if (!IsClass("Static"))
        return false;
    // The mask drops flags above the type: 0x0101 (SS_NOTIFY with SS_CENTER) gives 0x01 and counts
    // as text.
    switch (dwStyle & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_ICON:
    case 0x0B: // SS_SIMPLE
    case 0x0C: // SS_LEFTNOWORDWRAP
        return true;
    default:
        return false;
    }
}
