// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CPen.h"

#include "platform/gdi/GdiRecord.h"

// Creates pens in two ways: this form builds the record itself, while the LOGBRUSH form relies on
// ExtCreatePen, whose null result makes Attach fail. Both check for a held handle before creating
// anything.
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    const DWORD style = static_cast<DWORD>(nPenStyle) & PS_STYLE_MASK;
    if (m_hObject != nullptr || nWidth < 0 || (style != PS_SOLID && style != PS_DOT && style != PS_NULL))
        return FALSE;
    // A dotted pen is only dotted at width 1; wider ones draw solid.
    const DWORD effective = (style == PS_DOT && nWidth > 1) ? PS_SOLID : style;
    // Width 0 means a one-pixel pen.
    return Attach(CGdiRecord::NewPen(effective, nWidth == 0 ? 1 : nWidth, crColor));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle)
{
    // Negatives are refused before the casts, which would turn -1 into a huge width.
    if (m_hObject != nullptr || nWidth < 0 || nStyleCount < 0)
        return FALSE;
    return Attach(ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth), pLogBrush,
                               static_cast<DWORD>(nStyleCount), lpStyle));
}
