// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CBrush.h"

#include "platform/gdi/GdiRecord.h"

// Fills an empty object with a solid brush, checking before a record exists to lose.
BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    if (m_hObject != nullptr)
        return FALSE;
    return Attach(::CreateSolidBrush(crColor));
}
