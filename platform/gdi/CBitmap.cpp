// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CBitmap.h"

#include "platform/gdi/GdiRecord.h"

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*pDC*/, int nWidth, int nHeight)
{
    // Every surface has the same pixel format, so the context only matters
    // on the original platform.
    if (m_hObject != nullptr || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    return Attach(CGdiRecord::NewBitmap(nWidth, nHeight));
}
