// SPDX-License-Identifier: GPL-3.0-or-later
// A solid brush for PatBlt and FillRect.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
};
