// SPDX-License-Identifier: GPL-3.0-or-later
// Paints lines on a surface with the original platform's rules (CDC.h): from
// the first point up to the last one before the end point, one step at a time
// along the longer axis (Bresenham), a w × w nib on each step reaching w / 2
// pixels left of and above it, a dotted pen three steps on and three off.
// CDC::LineTo and CDC::Polyline call it.
//
// Step i (0 ≤ i < n, n the length along the longer axis, m along the shorter
// one) lies i pixels along the longer axis and floor((2·m·i + n) / (2·n))
// along the shorter one, which is where the stepping loop puts it. That lets
// a line skip to the steps whose nib reaches the clip rectangle: a trace far
// outside its plot costs what shows of it, not its length. A solid pen paints
// each run of steps on one row or column as one rectangle, so a steep
// trace segment is a span per column.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>

class CPixelSurface;

class CLinePainter {
  public:
    struct Nib {
        int nWidth;     // pixels each way; 1 for a dotted pen
        bool bDotted;   // three steps on, three off
        bool bFillGaps; // a dotted pen's off steps take the paper colour
        uint32_t ink;   // surface pixel value
        uint32_t paper; // surface pixel value
    };

    // rcClip is in surface pixels and lies on the surface.
    CLinePainter(CPixelSurface& surface, const RECT& rcClip, const Nib& nib);

    // Paints the line from..to (surface pixels, to left out) and returns the
    // rectangle the nib can have reached, cut to the clip (empty if none).
    RECT Paint(POINT from, POINT to) const;
    bool Dotted() const { return m_nib.bDotted; }

  private:
    struct Line;
    // The steps [first, last) whose nib can reach the clip.
    void VisibleSteps(const Line& line, long long& first, long long& last) const;
    void PaintRuns(const Line& line, long long first, long long last) const;
    // A solid line one column across whose nib stays inside the clip: the
    // same pixels as the stepping, as two spans.
    RECT PaintColumnStep(POINT from, POINT to) const;
    // All the steps of a solid line whose nib stays inside the clip.
    void PaintRunsInside(const Line& line) const;
    void PaintDots(const Line& line, long long first, long long last) const;
    // The nibs of steps iFirst..iLast, which share their offset off along
    // the shorter axis.
    void FillRun(const Line& line, long long iFirst, long long iLast, long long off) const;
    // Fills rc, which the caller has cut to the clip.
    void FillClipped(RECT rc, uint32_t pixel) const;

    CPixelSurface& m_surface;
    RECT m_rcClip;
    Nib m_nib;
    int m_nLead; // nib pixels left of / above the line
};
