// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CGdiObject.h"

#include "platform/gdi/GdiRecord.h"

#include <algorithm>

// Manages the single record reference a drawing object owns, and creates the records behind pens
// and brushes. Attach takes over the caller's reference without adding one, and DeleteObject or
// the destructor gives it back.
CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// On failure the passed handle is not released and remains the caller's to free.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (m_hObject != nullptr || hObject == nullptr)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

// Gives up only this object's reference; a CDC that has the record selected holds its own and can
// go on drawing with it.
BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    m_hObject->Release();
    m_hObject = nullptr;
    return TRUE;
}

COLORREF GetSysColor(int nIndex)
{
    switch (nIndex) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    default:
        return RGB(0, 0, 0);
    }
}

// Accepts solid-coloured pens without custom dash patterns, and returns null for anything else.
HPEN ExtCreatePen(DWORD dwPenStyle, DWORD dwWidth, const LOGBRUSH* plbrush, DWORD dwStyleCount, const DWORD* lpStyle)
{
    if (plbrush == nullptr || plbrush->lbStyle != BS_SOLID || dwStyleCount != 0 || lpStyle != nullptr)
        return nullptr;
    const DWORD type = dwPenStyle & PS_TYPE_MASK;
    const DWORD style = dwPenStyle & PS_STYLE_MASK;
    if (type != PS_COSMETIC && type != PS_GEOMETRIC)
        return nullptr;
    if (style != PS_SOLID && style != PS_DOT && style != PS_NULL)
        return nullptr;
    // A cosmetic pen is always one pixel wide.
    if (type == PS_COSMETIC && dwWidth != 1)
        return nullptr;
    // Capped while still unsigned, so a huge width such as 0xFFFFFFFF becomes 1000 and not a
    // negative int.
    return CGdiRecord::NewPen(dwPenStyle, static_cast<int>(std::min<DWORD>(dwWidth, 1000)), plbrush->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return CGdiRecord::NewBrush(color);
}

// Cannot clear a CGdiObject's member, so it suits handles that were never attached to one.
BOOL DeleteObject(HGDIOBJ hObject)
{
    if (hObject == nullptr)
        return FALSE;
    hObject->Release();
    return TRUE;
}
