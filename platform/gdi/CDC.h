// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing context: CDC draws into a plain pixel buffer with the original
// platform's rules, pixel for pixel. A memory context (CreateCompatibleDC)
// draws into the bitmap selected into it; a window context (CWnd::GetDC,
// GetWindowDC, CPaintDC) draws into the window's own pixels, which the window
// then shows on the screen. The views draw their layers, rulers and captions
// with it; tests read pixels back with GetPixel.
//
// The rules:
// - LineTo draws from the current point up to, not including, the end point,
//   stepping one pixel at a time along the longer axis (Bresenham). A pen of
//   width w paints a w × w square on each of those pixels, reaching w / 2
//   pixels left of and above the line and the rest right of and below it:
//   a width-2 pen covers the line's pixel and the one to its left (vertical
//   lines) or above it (horizontal lines), so a vertical width-2 line from
//   (x, 100) to (x, 2) fills columns x − 1 and x, rows 2 to 100.
// - A cosmetic PS_DOT pen paints every other pixel, starting with the first;
//   the pixels between are painted in the background colour when the
//   background mode is OPAQUE and left alone when it is TRANSPARENT.
// - Text cells are the text's advance width by the font's ascent + descent,
//   their top-left at the given point. An OPAQUE background mode fills the
//   cell with the background colour before the glyphs go on; ETO_OPAQUE with
//   a rectangle fills that rectangle. Glyphs are rasterised by the font
//   engine (grey antialiasing) in the text colour.
// - BitBlt copies only what exists on both sides: pixels whose source lies
//   outside the source surface are left unchanged in the destination.
// - Rectangles exclude their right and bottom edges.
#pragma once

#include "platform/core/CString.h"
#include "platform/gdi/GdiTypes.h"

#include <optional>

class CBitmap;
class CBrush;
class CFont;
class CGdiObject;
class CLinePainter;
class CPen;
class CPixelSurface;
class CDrawTarget;
class CRgn;
class CWnd;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

class CDC {
  public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hDC) { return reinterpret_cast<CDC*>(hDC); }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A memory context with a 1 × 1 bitmap; select a bitmap to draw on it.
    // pDC only matters on the original platform.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    // Selecting returns the previously selected object (a stock object at
    // first) or null when the object holds no handle.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // Clips all later drawing to the region (in this context's coordinates);
    // null removes the clipping. Returns the kind of the resulting clip area.
    int SelectClipRgn(CRgn* pRgn);
    // The area drawing can reach: the surface (a window's client area for
    // GetDC) cut by the clip region.
    int GetClipBox(LPRECT lpRect) const;

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);

    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    // Lines from each point to the next, each as LineTo draws it (the last
    // point left out); the current position stays where it is.
    BOOL Polyline(const POINT* lpPoints, int nCount);
    POINT GetCurrentPosition() const { return m_ptCurrent; }

    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    // lpDxWidths (per-character spacing) is not supported and must be null.
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, const int* lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, const int* lpDxWidths);
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    SIZE GetTextExtent(LPCSTR lpszString, int nCount) const;
    SIZE GetTextExtent(const CString& str) const;

    // CLR_INVALID outside the clip area.
    // Blends an icon (Icon.h) into the surface at its own size, top-left at (x, y).
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF crColor);

    // The context's drawing area in surface pixels.
    RECT GetSurfaceArea() const;

    HDC m_hDC = nullptr;

  protected:
    // Makes this a context on a window's pixels: the whole window (origin at
    // its outer top-left corner) or its client area.
    BOOL AttachToWindow(CDrawTarget* pWnd, bool bWholeWindow);

  private:
    friend class CWnd;

    struct Target;
    bool Resolve(Target& t) const;
    // The surface pixel of a logical point inside the clip box.
    bool ResolvePixel(int x, int y, Target& t, int& sx, int& sy) const;
    // Reports drawn pixels (surface coordinates) to the window, if any.
    void Drawn(const RECT& rcSurface);
    void DetachFromWindow();
    void FillArea(const Target& t, const RECT& rcLogical, COLORREF color);
    // A painter for the selected pen on t; false when the pen draws nothing.
    bool MakeLinePainter(const Target& t, std::optional<CLinePainter>& painter) const;
    template <class T> T* SelectInto(CGdiRecord*& slot, CGdiObject*& slotObj, T* pNew, int kind);

    CDrawTarget* m_pWnd = nullptr;
    bool m_bWholeWindow = false;

    CGdiRecord* m_pPen = nullptr;
    CGdiRecord* m_pBrush = nullptr;
    CGdiRecord* m_pFont = nullptr;
    CGdiRecord* m_pBitmap = nullptr;
    CGdiObject* m_pPenObj = nullptr;
    CGdiObject* m_pBrushObj = nullptr;
    CGdiObject* m_pFontObj = nullptr;
    CGdiObject* m_pBitmapObj = nullptr;
    bool m_bHaveClip = false;
    RECT m_rcClip{};

    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    POINT m_ptCurrent{0, 0};
};
