// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/GdiRecord.h"

#include <algorithm>
#include <cstring>

// Creates, shares and frees the records behind drawing handles. Each creating function fills the
// fields of its kind and returns a record with one reference, which belongs to the caller; the
// last Release deletes it. Stock records are built on first request, kept in static storage and
// left out of the counting. A font record resolves its face only when Face is first called.
CGdiRecord* CGdiRecord::NewPen(DWORD dwStyle, int nWidth, COLORREF color)
{
    CGdiRecord* r = new CGdiRecord(Kind::Pen);
    r->m_dwPenStyle = dwStyle;
    r->m_nPenWidth = std::max(1, nWidth);
    r->m_color = color;
    return r;
}

CGdiRecord* CGdiRecord::NewBrush(COLORREF color, bool bNull)
{
    CGdiRecord* r = new CGdiRecord(Kind::Brush);
    r->m_color = color;
    r->m_bNullBrush = bNull;
    return r;
}

CGdiRecord* CGdiRecord::NewFont(const LOGFONT& lf)
{
    CGdiRecord* r = new CGdiRecord(Kind::Font);
    r->m_logFont = lf;
    // Guarantees a terminator even when the caller's name fills the whole array, at the cost of
    // its last byte.
    r->m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return r;
}

CGdiRecord* CGdiRecord::NewBitmap(int nWidth, int nHeight)
{
    CGdiRecord* r = new CGdiRecord(Kind::Bitmap);
    r->m_pSurface = std::make_unique<CPixelSurface>(nWidth, nHeight, 0);
    return r;
}

CGdiRecord* CGdiRecord::NewRegion(const RECT& rc)
{
    CGdiRecord* r = new CGdiRecord(Kind::Region);
    r->m_rcRegion = rc;
    return r;
}

CGdiRecord* CGdiRecord::Stock(int nIndex)
{
    // Indexed by the stock number itself; numbers in the range that have no case below stay null.
    static CGdiRecord* stock[DEFAULT_GUI_FONT + 1] = {};
    if (nIndex < 0 || nIndex > DEFAULT_GUI_FONT)
        return nullptr;
    if (stock[nIndex] != nullptr)
        return stock[nIndex];
    auto font = [](const char* face, int tenths) {
        LOGFONT lf{};
        // The minus sign asks for an em height: 90 tenths of a point become 12 pixels, so the
        // height is -12.
        lf.lfHeight = -CFontFace::PixelsFromTenthsOfPoint(tenths);
        lf.lfWeight = FW_NORMAL;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return NewFont(lf);
    };
    CGdiRecord* r = nullptr;
    switch (nIndex) {
    case WHITE_BRUSH:
        r = NewBrush(RGB(255, 255, 255));
        break;
    case BLACK_BRUSH:
        r = NewBrush(RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        r = NewBrush(0, true);
        break;
    case WHITE_PEN:
        r = NewPen(PS_SOLID, 1, RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        r = NewPen(PS_SOLID, 1, RGB(0, 0, 0));
        break;
    case NULL_PEN:
        r = NewPen(PS_NULL, 1, 0);
        break;
    // The context's default font: nine points in the dialog face.
    case SYSTEM_FONT:
    // Both numbers share this case, but each caches a record of its own.
    case DEFAULT_GUI_FONT:
        r = font("MS Shell Dlg", 90);
        break;
    default:
        return nullptr;
    }
    // From here on Release cannot free the record, so the cached pointer stays valid.
    r->m_bStock = true;
    stock[nIndex] = r;
    return r;
}

CGdiRecord* CGdiRecord::StockBitmap()
{
    static CGdiRecord* bitmap = nullptr;
    if (bitmap == nullptr) {
        bitmap = NewBitmap(1, 1);
        bitmap->m_bStock = true;
    }
    return bitmap;
}

void CGdiRecord::AddRef()
{
    if (!m_bStock)
        ++m_nRefs;
}

void CGdiRecord::Release()
{
    if (m_bStock)
        return;
    // This also frees the surface and face the record owns, so a caller must not touch the record
    // after giving up its reference.
    if (--m_nRefs == 0)
        delete this;
}

const CFontFace& CGdiRecord::Face()
{
    // Uses the font description as it stands at the first call; later changes to it would not
    // reach the face.
    if (!m_pFace)
        m_pFace = std::make_unique<CFontFace>(m_logFont);
    return *m_pFace;
}
