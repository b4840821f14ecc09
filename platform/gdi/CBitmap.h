// SPDX-License-Identifier: GPL-3.0-or-later
// A bitmap: the pixels of an off-screen layer. Selected into a memory CDC it
// becomes that context's drawing surface.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
  public:
    CBitmap() = default;
    // A black bitmap of the given size; fails for an empty size.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
};
