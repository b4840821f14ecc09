// SPDX-License-Identifier: GPL-3.0-or-later
// The record behind a drawing object handle: what a pen, brush, font, bitmap
// or region is. CGdiObject holds one reference, every drawing context that
// has the object selected holds another, so deleting an object that is still
// selected never leaves a context pointing at freed memory. Internal to
// platform/; used only on the user-interface thread.
#pragma once

#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelSurface.h"

#include <memory>

class CGdiRecord {
  public:
    enum class Kind { Pen, Brush, Font, Bitmap, Region };

    static CGdiRecord* NewPen(DWORD dwStyle, int nWidth, COLORREF color);
    static CGdiRecord* NewBrush(COLORREF color, bool bNull = false);
    static CGdiRecord* NewFont(const LOGFONT& lf);
    static CGdiRecord* NewBitmap(int nWidth, int nHeight);
    static CGdiRecord* NewRegion(const RECT& rc);
    // Stock objects are never freed; AddRef and Release ignore them.
    static CGdiRecord* Stock(int nIndex);
    // The 1 × 1 bitmap a new memory context starts with.
    static CGdiRecord* StockBitmap();

    void AddRef();
    void Release();

    Kind m_kind;
    // Pen: PS_* style with the cosmetic/geometric type bits, width in pixels.
    DWORD m_dwPenStyle = PS_SOLID;
    int m_nPenWidth = 1;
    // Pen and brush colour.
    COLORREF m_color = 0;
    bool m_bNullBrush = false;
    // Region: one rectangle, which is all the program clips with.
    RECT m_rcRegion{};
    LOGFONT m_logFont{};
    std::unique_ptr<CFontFace> m_pFace;
    std::unique_ptr<CPixelSurface> m_pSurface;

    // Resolved on first use, so that creating a font object costs nothing
    // until text is drawn or measured with it.
    const CFontFace& Face();

  private:
    explicit CGdiRecord(Kind kind) : m_kind(kind) {}
    int m_nRefs = 1;
    bool m_bStock = false;
};
