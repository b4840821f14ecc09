// SPDX-License-Identifier: GPL-3.0-or-later
// A plain RGB pixel buffer: the memory behind a bitmap, a window's own pixels
// and a top-level window's screen. Each pixel is 0x00RRGGBB in a 32-bit word,
// rows top to bottom without padding. CDC draws into it; the screen widget
// and the PNG writer read it.
#pragma once

#include "platform/core/WinTypes.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

class CPixelSurface {
  public:
    CPixelSurface(int nWidth, int nHeight, uint32_t fill = 0);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    uint32_t* Bits() { return m_pixels.data(); }
    const uint32_t* Bits() const { return m_pixels.data(); }
    // Row y, 0 ≤ y < Height(). Debug builds check the bounds here and in
    // Pixels and stop at once on a stray access, so the tests (the sanitizer
    // build is a debug build) catch drawing that leaves its surface.
    uint32_t* Row(int y)
    {
        CheckSpan(0, y, 0);
        return m_pixels.data() + static_cast<size_t>(y) * m_nWidth;
    }
    const uint32_t* Row(int y) const
    {
        CheckSpan(0, y, 0);
        return m_pixels.data() + static_cast<size_t>(y) * m_nWidth;
    }
    // The n pixels from (x, y) along row y, all on the surface.
    uint32_t* Pixels(int x, int y, int n = 1)
    {
        CheckSpan(x, y, n);
        return Row(y) + x;
    }
    const uint32_t* Pixels(int x, int y, int n = 1) const
    {
        CheckSpan(x, y, n);
        return Row(y) + x;
    }
    RECT Bounds() const { return RECT{0, 0, m_nWidth, m_nHeight}; }

    // Fills rc, cut to the surface.
    void Fill(const RECT& rc, uint32_t pixel);
    // Copies the block rcFrom of src so that its top-left lands on (x, y);
    // the caller has cut both rectangles to their surfaces.
    void Copy(int x, int y, const CPixelSurface& src, const RECT& rcFrom);
    // New size; the overlapping top-left part keeps its pixels, the rest is fill.
    void Resize(int nWidth, int nHeight, uint32_t fill);

    static uint32_t FromColorRef(COLORREF c)
    {
        return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
    static COLORREF ToColorRef(uint32_t p)
    {
        return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
    }

  private:
    void CheckSpan([[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int n) const
    {
        assert(y >= 0 && y < m_nHeight && x >= 0 && n >= 0 && x <= m_nWidth - n);
    }

    int m_nWidth;
    int m_nHeight;
    std::vector<uint32_t> m_pixels;
};

// Rectangle helpers shared by the drawing and window code.
RECT IntersectRects(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& rc);
RECT OffsetRectBy(const RECT& rc, int dx, int dy);
