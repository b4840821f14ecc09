// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the drawing objects (CPen, CBrush, CFont, CBitmap, CRgn): owns one
// handle and frees it with DeleteObject or when the object goes away. The
// views and controls create these and select them into a CDC.
#pragma once

#include "platform/gdi/GdiTypes.h"

class CGdiObject {
  public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Takes over a handle (from ExtCreatePen, CreateSolidBrush...); fails if
    // the object already holds one.
    BOOL Attach(HGDIOBJ hObject);
    BOOL DeleteObject();
    operator HGDIOBJ() const { return m_hObject; }

    HGDIOBJ m_hObject = nullptr;
};
