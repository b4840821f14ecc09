// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/DialogUnits.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"

namespace {

// MulDiv for a positive divisor: a × b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c <= 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

} // namespace

namespace DialogUnits {

SIZE BaseUnits(LPCSTR lpszFontName, int nPointSize)
{
    CFont font;
    font.CreatePointFont(nPointSize * 10, lpszFontName != nullptr ? lpszFontName : "MS Shell Dlg");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* pOld = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const SIZE ext = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
    dc.SelectObject(pOld);
    // The average width of the 52 letters, rounded to the nearest pixel as
    // the original platform works it out.
    return SIZE{(ext.cx / 26 + 1) / 2, tm.tmHeight};
}

void ToPixels(LPRECT lpRect, SIZE baseUnits)
{
    lpRect->left = MulDiv(lpRect->left, baseUnits.cx, 4);
    lpRect->right = MulDiv(lpRect->right, baseUnits.cx, 4);
    lpRect->top = MulDiv(lpRect->top, baseUnits.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, baseUnits.cy, 8);
}

} // namespace DialogUnits
