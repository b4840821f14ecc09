// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/PixelSurface.h"

#include <algorithm>
#include <cstring>

// Keeps a block of 32-bit pixels and fills, copies and resizes it row by row. Rows are reached
// through Pixels, which steps by m_nWidth, so the vector and the two dimensions must change
// together. Fill cuts its rectangle with IntersectRects, while Copy leaves that to its caller.
// Negative dimensions become 0, giving an empty surface.
CPixelSurface::CPixelSurface(int nWidth, int nHeight, uint32_t fill)
    : m_nWidth(std::max(0, nWidth)), m_nHeight(std::max(0, nHeight)),
      m_pixels(static_cast<size_t>(m_nWidth) * m_nHeight, fill)
{
}

void CPixelSurface::Fill(const RECT& rcIn, uint32_t pixel)
{
    // On a 10 by 10 surface, (-5, 2, 4, 6) becomes (0, 2, 4, 6): four pixels on each of four rows.
    const RECT rc = IntersectRects(rcIn, Bounds());
    if (IsEmptyRect(rc))
        return;
    const int w = rc.right - rc.left;
    for (int y = rc.top; y < rc.bottom; ++y)
        std::fill_n(Pixels(rc.left, y, w), w, pixel);
}

void CPixelSurface::Copy(int x, int y, const CPixelSurface& src, const RECT& rcFrom)
{
    const int w = rcFrom.right - rcFrom.left;
    const int h = rcFrom.bottom - rcFrom.top;
    if (w <= 0 || h <= 0)
        return;
    // Onto itself in place (a window painting what it has drawn on its own
    // pixels): nothing moves.
    if (&src == this && x == rcFrom.left && y == rcFrom.top)
        return;
    const size_t bytes = static_cast<size_t>(w) * sizeof(uint32_t);
    // Moving rows 0 to 2 down by one from the top would overwrite row 1 before it is read.
    if (&src == this && y > rcFrom.top) {
        // Overlapping copy downwards within one surface: go bottom-up.
        for (int r = h - 1; r >= 0; --r)
            std::memmove(Pixels(x, y + r, w), src.Pixels(rcFrom.left, rcFrom.top + r, w), bytes);
        return;
    }
    for (int r = 0; r < h; ++r)
        std::memmove(Pixels(x, y + r, w), src.Pixels(rcFrom.left, rcFrom.top + r, w), bytes);
}

void CPixelSurface::Resize(int nWidth, int nHeight, uint32_t fill)
{
    nWidth = std::max(0, nWidth);
    nHeight = std::max(0, nHeight);
    if (nWidth == m_nWidth && nHeight == m_nHeight)
        return;
    std::vector<uint32_t> pixels(static_cast<size_t>(nWidth) * nHeight, fill);
    const int w = std::min(nWidth, m_nWidth);
    const int h = std::min(nHeight, m_nHeight);
    // Pixels still steps by the old m_nWidth here, so the members change only after this loop.
    for (int y = 0; y < h; ++y)
        std::copy_n(Pixels(0, y, w), w, pixels.data() + static_cast<size_t>(y) * nWidth);
    m_pixels.swap(pixels);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Disjoint spans collapse to zero size: 0-10 and 20-30 give left 20 and right 10, then right
    // 20.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool IsEmptyRect(const RECT& rc)
{
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

RECT OffsetRectBy(const RECT& rc, int dx, int dy)
{
    return RECT{rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy};
}
