// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CDC.h"

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"
#include "platform/gdi/DrawTarget.h"
#include "platform/gdi/GdiRecord.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/LinePainter.h"
#include "platform/gdi/PixelSurface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Objects standing for the stock records, returned by SelectObject as the
// previous selection of a fresh context.
template <class T> T* StockObject(int nIndex, CGdiRecord* pRecord)
{
    // One array per wrapper type, kept until the program ends, so a pointer handed out by
    // SelectObject as the previous selection stays valid after its context is gone. Each slot gets
    // its record on first use.
    static T objects[DEFAULT_GUI_FONT + 2];
    T& object = objects[nIndex];
    if (object.m_hObject == nullptr)
        object.Attach(pRecord);
    return &object;
}

CPen* DefaultPen()
{
    return StockObject<CPen>(BLACK_PEN, CGdiRecord::Stock(BLACK_PEN));
}
CBrush* DefaultBrush()
{
    return StockObject<CBrush>(WHITE_BRUSH, CGdiRecord::Stock(WHITE_BRUSH));
}
CFont* DefaultFont()
{
    return StockObject<CFont>(SYSTEM_FONT, CGdiRecord::Stock(SYSTEM_FONT));
}
CBitmap* DefaultBitmap()
{
    // The bitmap takes the slot just past the last stock number used here, which is why the array
    // has DEFAULT_GUI_FONT + 2 elements.
    return StockObject<CBitmap>(DEFAULT_GUI_FONT + 1, CGdiRecord::StockBitmap());
}

RECT SizedRect(int x, int y, int w, int h)
{
    return RECT{x, y, x + w, y + h};
}

} // namespace

// Where a drawing call lands: a surface, the context's origin on it and the
// clip rectangle, all in surface pixels.
struct CDC::Target {
    // Borrowed from the window or the selected bitmap. Resolve fills a new Target for each drawing
    // call, so none is kept between calls.
    CPixelSurface* pSurface = nullptr;
    int ox = 0;
    int oy = 0;
    RECT rcClip{};
};

CDC::CDC() = default;

CDC::~CDC()
{
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* /*pDC*/)
{
    if (m_hDC != nullptr)
        return FALSE;
    // The handle is this object's own address, which lets FromHandle cast it straight back. A
    // non-null handle also marks the context as live: creating it again fails until DeleteDC
    // clears it.
    m_hDC = reinterpret_cast<HDC>(this);
    m_pBitmap = CGdiRecord::StockBitmap();
    m_pBitmapObj = DefaultBitmap();
    m_pPen = CGdiRecord::Stock(BLACK_PEN);
    m_pPenObj = DefaultPen();
    m_pBrush = CGdiRecord::Stock(WHITE_BRUSH);
    m_pBrushObj = DefaultBrush();
    m_pFont = CGdiRecord::Stock(SYSTEM_FONT);
    m_pFontObj = DefaultFont();
    return TRUE;
}

BOOL CDC::AttachToWindow(CDrawTarget* pWnd, bool bWholeWindow)
{
    if (m_hDC != nullptr || pWnd == nullptr || !pWnd->HasWindow())
        return FALSE;
    // Borrows the memory context's set-up for the default pen, brush and font, then takes the
    // bitmap away again. The null m_pBitmap makes SelectObject refuse bitmaps here, even after the
    // window has been detached.
    CreateCompatibleDC(nullptr);
    m_pBitmap = nullptr;
    m_pBitmapObj = nullptr;
    m_pWnd = pWnd;
    m_bWholeWindow = bWholeWindow;
    pWnd->RegisterDC(this);
    return TRUE;
}

void CDC::DetachFromWindow()
{
    // With neither window nor bitmap left, Resolve fails and drawing calls do nothing, while the
    // handle stays set. DeleteDC can still follow; it then skips UnregisterDC and just releases
    // the selected records.
    m_pWnd = nullptr;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    // Must come before m_pWnd is cleared, as the window is told through that pointer. A second
    // DeleteDC returns at the handle test above, so the destructor may follow an explicit call.
    if (m_pWnd != nullptr)
        m_pWnd->UnregisterDC(this);
    m_pWnd = nullptr;
    for (CGdiRecord** slot : {&m_pPen, &m_pBrush, &m_pFont, &m_pBitmap}) {
        if (*slot != nullptr)
            (*slot)->Release();
        *slot = nullptr;
    }
    m_pPenObj = m_pBrushObj = m_pFontObj = m_pBitmapObj = nullptr;
    m_bHaveClip = false;
    m_hDC = nullptr;
    return TRUE;
}

template <class T> T* CDC::SelectInto(CGdiRecord*& slot, CGdiObject*& slotObj, T* pNew, int kind)
{
    // A refused object leaves the current selection as it was; the caller sees only the null
    // result.
    if (m_hDC == nullptr || pNew == nullptr || pNew->m_hObject == nullptr ||
        static_cast<int>(pNew->m_hObject->m_kind) != kind)
        return nullptr;
    // The cast holds because each slot object is set only through the overload for its own type,
    // or to the matching stock object.
    T* pOld = static_cast<T*>(slotObj);
    // Taken before the old record is released: when the same record is selected again, releasing
    // first could drop its last reference. The context holds a reference to the record, but only a
    // plain pointer to the wrapper object.
    pNew->m_hObject->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = pNew->m_hObject;
    slotObj = pNew;
    return pOld;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return SelectInto(m_pPen, m_pPenObj, pPen, static_cast<int>(CGdiRecord::Kind::Pen));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return SelectInto(m_pBrush, m_pBrushObj, pBrush, static_cast<int>(CGdiRecord::Kind::Brush));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return SelectInto(m_pFont, m_pFontObj, pFont, static_cast<int>(CGdiRecord::Kind::Font));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    // Only a memory context draws on a bitmap.
    if (m_pWnd != nullptr || m_pBitmap == nullptr)
        return nullptr;
    return SelectInto(m_pBitmap, m_pBitmapObj, pBitmap, static_cast<int>(CGdiRecord::Kind::Bitmap));
}

int CDC::SelectClipRgn(CRgn* pRgn)
{
    if (m_hDC == nullptr)
        return RGN_ERROR;
    if (pRgn == nullptr) {
        m_bHaveClip = false;
    } else {
        if (pRgn->m_hObject == nullptr || pRgn->m_hObject->m_kind != CGdiRecord::Kind::Region)
            return RGN_ERROR;
        m_bHaveClip = true;
        // The rectangle is copied, so changing or deleting the region later does not alter the
        // clipping. It stays in logical coordinates, and Resolve moves it to the surface on each
        // call.
        m_rcClip = pRgn->m_hObject->m_rcRegion;
    }
    RECT rc;
    return GetClipBox(&rc);
}

bool CDC::Resolve(Target& t) const
{
    if (m_hDC == nullptr)
        return false;
    RECT area;
    if (m_pWnd != nullptr) {
        t.pSurface = m_pWnd->WindowSurface();
        if (t.pSurface == nullptr)
            return false;
        area = m_bWholeWindow ? t.pSurface->Bounds() : m_pWnd->ClientAreaInWindow();
        // The client area may reach past the pixels the surface has; cutting it here keeps later
        // writes inside the buffer.
        area = IntersectRects(area, t.pSurface->Bounds());
    } else {
        if (m_pBitmap == nullptr || !m_pBitmap->m_pSurface)
            return false;
        t.pSurface = m_pBitmap->m_pSurface.get();
        area = t.pSurface->Bounds();
    }
    t.ox = area.left;
    t.oy = area.top;
    // A whole-window context keeps its origin at the window's corner even if
    // the area were cut; a client context starts at the client corner.
    if (m_pWnd != nullptr && m_bWholeWindow)
        t.ox = t.oy = 0;
    t.rcClip = area;
    // The clip can only narrow the area. With a client area starting at (4, 24) on a 200 × 100
    // surface, a logical clip of (10, 10, 50, 50) becomes (14, 34, 54, 74) in surface pixels.
    if (m_bHaveClip)
        t.rcClip = IntersectRects(t.rcClip, OffsetRectBy(m_rcClip, t.ox, t.oy));
    return true;
}

void CDC::Drawn(const RECT& rcSurface)
{
    // A memory context has no window to tell, so its drawing ends in the bitmap. Callers pass the
    // rectangle already cut to the clip.
    if (m_pWnd != nullptr && !IsEmptyRect(rcSurface))
        m_pWnd->SurfaceDrawn(rcSurface);
}

int CDC::GetClipBox(LPRECT lpRect) const
{
    Target t;
    if (lpRect == nullptr || !Resolve(t))
        return RGN_ERROR;
    *lpRect = OffsetRectBy(t.rcClip, -t.ox, -t.oy);
    // An empty clip is not an error: the context is valid but nothing can be drawn, which
    // NULLREGION tells apart from RGN_ERROR.
    return IsEmptyRect(t.rcClip) ? NULLREGION : SIMPLEREGION;
}

RECT CDC::GetSurfaceArea() const
{
    Target t;
    if (!Resolve(t))
        return RECT{0, 0, 0, 0};
    // Leaves out the clip region on purpose of its use in BitBlt: a clip selected into the source
    // context does not limit what can be copied from it.
    if (m_pWnd != nullptr && !m_bWholeWindow)
        return IntersectRects(m_pWnd->ClientAreaInWindow(), t.pSurface->Bounds());
    return t.pSurface->Bounds();
}

void CDC::FillArea(const Target& t, const RECT& rcLogical, COLORREF color)
{
    // Reversed rectangles are not turned round here; PatBlt does that for its own sizes before
    // calling.
    const RECT rc = IntersectRects(OffsetRectBy(rcLogical, t.ox, t.oy), t.rcClip);
    if (IsEmptyRect(rc))
        return;
    t.pSurface->Fill(rc, CPixelSurface::FromColorRef(color));
    Drawn(rc);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    // These three operations need no source, so pSrcDC may be null for them.
    if (dwRop == PATCOPY || dwRop == BLACKNESS || dwRop == WHITENESS)
        return PatBlt(x, y, nWidth, nHeight, dwRop);
    Target dst;
    Target src;
    if (dwRop != SRCCOPY || pSrcDC == nullptr || !Resolve(dst) || !pSrcDC->Resolve(src))
        return FALSE;
    if (nWidth <= 0 || nHeight <= 0)
        return TRUE;
    // The source block, cut to what the source surface holds, moved to where
    // it lands; then cut to the destination's clip.
    RECT rcSrc = IntersectRects(SizedRect(xSrc + src.ox, ySrc + src.oy, nWidth, nHeight), pSrcDC->GetSurfaceArea());
    // The offset from source to destination in surface pixels. Copying 10 columns from xSrc = -3
    // to x = 0, with both origins 0, first cuts the source to columns 0 to 6; the offset 3 lands
    // them on 3 to 9, and destination columns 0 to 2 keep their pixels.
    const int dx = (x + dst.ox) - (xSrc + src.ox);
    const int dy = (y + dst.oy) - (ySrc + src.oy);
    RECT rcDst = IntersectRects(OffsetRectBy(rcSrc, dx, dy), dst.rcClip);
    if (IsEmptyRect(rcDst))
        return TRUE;
    // What the destination clip cut off must come off the source too, or the picture would shift
    // inside the clip.
    rcSrc = OffsetRectBy(rcDst, -dx, -dy);
    dst.pSurface->Copy(rcDst.left, rcDst.top, *src.pSurface, rcSrc);
    Drawn(rcDst);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    Target t;
    if (!Resolve(t))
        return FALSE;
    // A negative size extends left or up from the point: x = 10 with width -4 becomes x = 6 with
    // width 4, filling columns 6 to 9.
    if (nWidth < 0) {
        x += nWidth;
        nWidth = -nWidth;
    }
    if (nHeight < 0) {
        y += nHeight;
        nHeight = -nHeight;
    }
    COLORREF color;
    switch (dwRop) {
    case PATCOPY:
        // A null brush counts as success with nothing painted, unlike an unknown operation, which
        // returns FALSE.
        if (m_pBrush == nullptr || m_pBrush->m_bNullBrush)
            return TRUE;
        color = m_pBrush->m_color;
        break;
    case BLACKNESS:
        color = RGB(0, 0, 0);
        break;
    case WHITENESS:
        color = RGB(255, 255, 255);
        break;
    default:
        return FALSE;
    }
    FillArea(t, SizedRect(x, y, nWidth, nHeight), color);
    return TRUE;
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    Target t;
    if (lpRect == nullptr || pBrush == nullptr || pBrush->m_hObject == nullptr || pBrush->m_hObject->m_bNullBrush ||
        !Resolve(t))
        return;
    FillArea(t, *lpRect, pBrush->m_hObject->m_color);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    Target t;
    if (lpRect != nullptr && Resolve(t))
        FillArea(t, *lpRect, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    const RECT rc = SizedRect(x, y, cx, cy);
    FillSolidRect(&rc, clr);
}

POINT CDC::MoveTo(int x, int y)
{
    const POINT old = m_ptCurrent;
    m_ptCurrent = POINT{x, y};
    return old;
}

bool CDC::MakeLinePainter(const Target& t, std::optional<CLinePainter>& painter) const
{
    if (m_pPen == nullptr)
        return false;
    // The pen style can carry other bits beside the line style, so it is masked before comparing.
    const DWORD style = m_pPen->m_dwPenStyle & PS_STYLE_MASK;
    if (style == PS_NULL)
        return false;
    const bool dotted = style == PS_DOT;
    // A dotted pen is painted one pixel wide whatever width it was made with.
    painter.emplace(*t.pSurface, t.rcClip,
                    CLinePainter::Nib{dotted ? 1 : m_pPen->m_nPenWidth, dotted, m_nBkMode == OPAQUE,
                                      CPixelSurface::FromColorRef(m_pPen->m_color),
                                      CPixelSurface::FromColorRef(m_crBk)});
    return true;
}

BOOL CDC::LineTo(int x, int y)
{
    Target t;
    const POINT from = m_ptCurrent;
    // The current point moves even when nothing can be drawn, so a following LineTo starts from
    // the right place.
    m_ptCurrent = POINT{x, y};
    if (!Resolve(t) || m_pPen == nullptr)
        return FALSE;
    std::optional<CLinePainter> painter;
    // The missing pen was ruled out above, so false here means a PS_NULL pen: a success that
    // paints nothing.
    if (!MakeLinePainter(t, painter))
        return TRUE;
    Drawn(painter->Paint(POINT{from.x + t.ox, from.y + t.oy}, POINT{x + t.ox, y + t.oy}));
    return TRUE;
}

BOOL CDC::Polyline(const POINT* lpPoints, int nCount)
{
    Target t;
    if (lpPoints == nullptr || nCount < 2 || !Resolve(t) || m_pPen == nullptr)
        return FALSE;
    std::optional<CLinePainter> painter;
    if (!MakeLinePainter(t, painter))
        return TRUE;
    RECT drawn{0, 0, 0, 0};
    auto paint = [&](const POINT& from, const POINT& to) {
        const RECT rc = painter->Paint(POINT{from.x + t.ox, from.y + t.oy}, POINT{to.x + t.ox, to.y + t.oy});
        if (rc.right <= rc.left || rc.bottom <= rc.top)
            return;
        // The first painted rectangle replaces the empty one; a union with (0, 0, 0, 0) would
        // stretch the reported area to the surface's corner.
        drawn = IsEmptyRect(drawn) ? rc
                                   : RECT{std::min(drawn.left, rc.left), std::min(drawn.top, rc.top),
                                          std::max(drawn.right, rc.right), std::max(drawn.bottom, rc.bottom)};
    };
    // With a solid pen, lines that carry on along one row or column in the
    // same direction are one line (the same pixels): a flat trace's are.
    const bool bMerge = !painter->Dotted();
    POINT start = lpPoints[0];
    for (int i = 1; i < nCount; ++i) {
        const POINT& a = lpPoints[i - 1];
        const POINT& b = lpPoints[i];
        // The last segment is never skipped, so a merged run is always painted in the end.
        if (bMerge && i + 1 < nCount) {
            const POINT& c = lpPoints[i + 1];
            // A positive product means both steps go the same way. For (0, 5), (3, 5), (7, 5) it
            // is 3 × 4 = 12, and one line from 0 to 7 is painted. For (0, 5), (7, 5), (3, 5) it is
            // 7 × -4 = -28: the trace turns back, so the parts stay separate.
            const bool bRow = start.y == a.y && a.y == b.y && b.y == c.y && (b.x - start.x) * (c.x - b.x) > 0;
            const bool bColumn = start.x == a.x && a.x == b.x && b.x == c.x && (b.y - start.y) * (c.y - b.y) > 0;
            if (bRow || bColumn)
                continue;
        }
        paint(start, b);
        start = b;
    }
    // The window hears of the whole polyline once, as one bounding rectangle, not once per
    // segment.
    Drawn(drawn);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount)
{
    return ExtTextOut(x, y, 0, nullptr, lpszString, nCount < 0 ? 0 : static_cast<UINT>(nCount), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& str)
{
    return TextOut(x, y, str, str.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, const int* lpDxWidths)
{
    Target t;
    if (!Resolve(t) || m_pFont == nullptr || lpDxWidths != nullptr || (nCount > 0 && lpszString == nullptr))
        return FALSE;
    // The count is in bytes; never read past the string's end.
    const int n = lpszString == nullptr ? 0 : static_cast<int>(strnlen(lpszString, nCount));
    RECT clip = t.rcClip;
    if (lpRect != nullptr) {
        // Done before the empty-text return, so a call with no characters can still be used to
        // fill a rectangle.
        if (nOptions & ETO_OPAQUE)
            FillArea(t, *lpRect, m_crBk);
        if (nOptions & ETO_CLIPPED)
            clip = IntersectRects(clip, OffsetRectBy(*lpRect, t.ox, t.oy));
    }
    if (n == 0)
        return TRUE;
    const CFontFace& face = m_pFont->Face();
    const int cy = face.Metrics().tmHeight;
    // A text well away from the clip (a paint clipped to another part of the
    // window) has nothing to draw: glyphs overhang their cell by a pixel or
    // two at most, far less than the cell's height.
    const int left = x + t.ox;
    const int top = y + t.oy;
    // Tested before TextWidth so that a skipped text is not even measured. With a cell height of
    // 16 and top at 100, the text is skipped when the clip ends at row 84 or higher up, or starts
    // at row 132 or lower.
    if (left - cy >= clip.right || top - cy >= clip.bottom || top + 2 * cy <= clip.top)
        return TRUE;
    const int cx = face.TextWidth(lpszString, n);
    const RECT cell = SizedRect(left, top, cx, cy);
    // The left side has to wait for the width, since only that tells where the text ends.
    if (cell.right + cy <= clip.left)
        return TRUE;
    if (m_nBkMode == OPAQUE) {
        const RECT rc = IntersectRects(cell, clip);
        t.pSurface->Fill(rc, CPixelSurface::FromColorRef(m_crBk));
    }
    face.DrawGlyphs(*t.pSurface, cell.left, cell.top, lpszString, n, m_crText, clip);
    // Glyphs may overhang their cell by a pixel or two.
    Drawn(IntersectRects(RECT{cell.left - 2, cell.top, cell.right + 2, cell.bottom}, clip));
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, const int* lpDxWidths)
{
    return ExtTextOut(x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()), lpDxWidths);
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    const COLORREF old = m_crText;
    m_crText = crColor;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF crColor)
{
    const COLORREF old = m_crBk;
    m_crBk = crColor;
    return old;
}

int CDC::SetBkMode(int nBkMode)
{
    // An unknown mode returns 0 and keeps the present one.
    if (nBkMode != OPAQUE && nBkMode != TRANSPARENT)
        return 0;
    const int old = m_nBkMode;
    m_nBkMode = nBkMode;
    return old;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const
{
    if (m_hDC == nullptr || m_pFont == nullptr || lpMetrics == nullptr)
        return FALSE;
    *lpMetrics = m_pFont->Face().Metrics();
    return TRUE;
}

SIZE CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    // Empty text has no width but still the font's height, so a caller can lay out blank lines.
    if (m_hDC == nullptr || m_pFont == nullptr || lpszString == nullptr || nCount <= 0)
        return SIZE{0, m_pFont != nullptr ? m_pFont->Face().Metrics().tmHeight : 0};
    const int n = static_cast<int>(strnlen(lpszString, static_cast<size_t>(nCount)));
    const CFontFace& face = m_pFont->Face();
    return SIZE{face.TextWidth(lpszString, n), face.Metrics().tmHeight};
}

SIZE CDC::GetTextExtent(const CString& str) const
{
    return GetTextExtent(str, str.GetLength());
}

bool CDC::ResolvePixel(int x, int y, Target& t, int& sx, int& sy) const
{
    if (!Resolve(t))
        return false;
    sx = x + t.ox;
    sy = y + t.oy;
    // The right and bottom edges are outside. Since the clip never exceeds the surface, a true
    // result means that sx and sy can be used to address a pixel.
    return sx >= t.rcClip.left && sx < t.rcClip.right && sy >= t.rcClip.top && sy < t.rcClip.bottom;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    Target t;
    // Checked once up front so that a context without a surface returns FALSE; in the loop a
    // failed ResolvePixel merely skips the pixel.
    if (hIcon == nullptr || !Resolve(t))
        return FALSE;
    RECT drawn{0, 0, 0, 0};
    for (int iy = 0; iy < hIcon->height; ++iy) {
        for (int ix = 0; ix < hIcon->width; ++ix) {
            int sx, sy;
            if (!ResolvePixel(x + ix, y + iy, t, sx, sy))
                continue;
            const uint32_t src = hIcon->argb[static_cast<size_t>(iy) * hIcon->width + ix];
            const uint32_t a = src >> 24;
            if (a == 0)
                continue;
            uint32_t& dst = *t.pSurface->Pixels(sx, sy);
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t s = (src >> shift) & 0xFF;
                const uint32_t d = (dst >> shift) & 0xFF;
                // Blends one colour channel by alpha, adding 127 to round to the nearest value.
                // With s = 200, d = 100 and a = 128 the sum is 25600 + 12700 + 127 = 38427, and
                // dividing by 255 gives 150.
                out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
            }
            dst = out;
            // Starts the bounds at the first pixel painted, so that transparent or clipped margins
            // are not reported as drawn.
            if (IsEmptyRect(drawn))
                drawn = RECT{sx, sy, sx + 1, sy + 1};
            drawn = RECT{std::min<LONG>(drawn.left, sx), std::min<LONG>(drawn.top, sy),
                         std::max<LONG>(drawn.right, sx + 1), std::max<LONG>(drawn.bottom, sy + 1)};
        }
    }
    Drawn(drawn);
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    Target t;
    int sx, sy;
    if (!ResolvePixel(x, y, t, sx, sy))
        return CLR_INVALID;
    return CPixelSurface::ToColorRef(*t.pSurface->Pixels(sx, sy));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor)
{
    Target t;
    int sx, sy;
    if (!ResolvePixel(x, y, t, sx, sy))
        return CLR_INVALID;
    *t.pSurface->Pixels(sx, sy) = CPixelSurface::FromColorRef(crColor);
    Drawn(RECT{sx, sy, sx + 1, sy + 1});
    return crColor;
}
