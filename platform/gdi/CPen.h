// SPDX-License-Identifier: GPL-3.0-or-later
// A pen for CDC's lines: solid of any width, or what ExtCreatePen makes
// (cosmetic dotted, geometric solid), attached with Attach.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CPen : public CGdiObject {
  public:
    CPen() = default;
    // PS_SOLID, PS_DOT (one pixel wide) or PS_NULL; a width of 0 means 1.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    // The same as ExtCreatePen with this brush.
    BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
                   const DWORD* lpStyle = nullptr);
};
