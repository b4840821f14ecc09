// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CRgn.h"

#include "platform/gdi/GdiRecord.h"

#include <algorithm>

// Makes a region record from a rectangle and attaches it to this object. The RECT variant passes
// its corners through the same path, and an object that already has a handle is refused.
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    if (m_hObject != nullptr)
        return FALSE;
    // Corners may come in any order.
    return Attach(CGdiRecord::NewRegion(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect)
{
    if (lpRect == nullptr)
        return FALSE;
    return CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
