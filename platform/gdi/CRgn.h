// SPDX-License-Identifier: GPL-3.0-or-later
// A clipping region. Only rectangles are kept, which is all the program clips
// with (SelectClipRgn on a memory context).
#pragma once

#include "platform/gdi/CGdiObject.h"

class CRgn : public CGdiObject {
  public:
    CRgn() = default;
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
};
