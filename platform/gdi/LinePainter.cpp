// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/LinePainter.h"

#include "platform/gdi/PixelSurface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

long long CeilDiv(long long a, long long b)
{
    // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Lines longer than this along either axis work their step formula in 128
// bits; the views keep their coordinates far below it.
constexpr long long kNarrow = 1LL << 30;

} // namespace

// A line as steps: step i is at p0 + sp·i along the longer axis and
// q0 + sq·MinorAt(i) along the shorter one (surface pixels).
struct CLinePainter::Line {
    bool bXMajor = true;
    long long n = 0; // steps: the length along the longer axis
    long long m = 0; // the length along the shorter axis, m ≤ n
    long long p0 = 0;
    long long q0 = 0;
    int sp = 1;
    int sq = 1;

    long long MinorAt(long long i) const
    {
        if (n < kNarrow)
            return (2 * m * i + n) / (2 * n);
        return static_cast<long long>((static_cast<__int128>(2 * m) * i + n) / (2 * n));
    }
    // The first step whose offset along the shorter axis is at least k;
    // n when there is none.
    long long FirstWithMinor(long long k) const
    {
        if (k <= 0)
            return 0;
        if (m == 0)
            return n;
        if (n < kNarrow)
            return std::min(n, CeilDiv(2 * n * k - n, 2 * m));
        const __int128 num = static_cast<__int128>(2 * n) * k - n;
        return std::min<long long>(n, static_cast<long long>((num + 2 * m - 1) / (2 * m)));
    }
    long long MajorAt(long long i) const { return p0 + sp * i; }
    // (2·m·i + n) − 2·n·off, off being MinorAt(i).
    long long RemainderAt(long long i, long long off) const;
    long long MinorPos(long long i) const { return q0 + sq * MinorAt(i); }
};

CLinePainter::CLinePainter(CPixelSurface& surface, const RECT& rcClip, const Nib& nib)
    : m_surface(surface), m_rcClip(rcClip), m_nib(nib), m_nLead(nib.nWidth / 2)
{
}

void CLinePainter::VisibleSteps(const Line& line, long long& first, long long& last) const
{
    // A nib at position P along an axis covers [P - lead, P - lead + w): it
    // reaches [lo, hi) when P lies in [lo + lead - w + 1, hi + lead - 1].
    const long long grow = m_nLead - m_nib.nWidth + 1;
    const long long pLo = (line.bXMajor ? m_rcClip.left : m_rcClip.top) + grow;
    const long long pHi = (line.bXMajor ? m_rcClip.right : m_rcClip.bottom) + m_nLead - 1;
    const long long qLo = (line.bXMajor ? m_rcClip.top : m_rcClip.left) + grow;
    const long long qHi = (line.bXMajor ? m_rcClip.bottom : m_rcClip.right) + m_nLead - 1;
    // Along the longer axis the position moves one pixel a step.
    long long iLo = line.sp > 0 ? pLo - line.p0 : line.p0 - pHi;
    long long iHi = line.sp > 0 ? pHi - line.p0 : line.p0 - pLo;
    first = std::max(0LL, iLo);
    last = std::min(line.n, iHi + 1);
    // Along the shorter one the offset grows with the steps.
    const long long oLo = line.sq > 0 ? qLo - line.q0 : line.q0 - qHi;
    const long long oHi = line.sq > 0 ? qHi - line.q0 : line.q0 - qLo;
    if (oHi < 0) {
        last = first;
        return;
    }
    first = std::max(first, line.FirstWithMinor(oLo));
    last = std::min(last, line.FirstWithMinor(oHi + 1));
}

RECT CLinePainter::Paint(POINT from, POINT to) const
{
    const long long dx = static_cast<long long>(to.x) - from.x;
    const long long dy = static_cast<long long>(to.y) - from.y;
    Line line;
    line.bXMajor = std::llabs(dx) >= std::llabs(dy);
    line.n = std::max(std::llabs(dx), std::llabs(dy));
    line.m = std::min(std::llabs(dx), std::llabs(dy));
    if (line.n == 0)
        return RECT{0, 0, 0, 0};
    line.p0 = line.bXMajor ? from.x : from.y;
    line.q0 = line.bXMajor ? from.y : from.x;
    line.sp = (line.bXMajor ? dx : dy) < 0 ? -1 : 1;
    line.sq = (line.bXMajor ? dy : dx) < 0 ? -1 : 1;
    long long first = 0;
    long long last = line.n;
    // A line whose nib stays inside the clip all the way (a trace's segment,
    // as a rule) has every step visible.
    const bool bInside = std::min(from.x, to.x) - m_nLead >= m_rcClip.left &&
                         std::max(from.x, to.x) - m_nLead + m_nib.nWidth <= m_rcClip.right &&
                         std::min(from.y, to.y) - m_nLead >= m_rcClip.top &&
                         std::max(from.y, to.y) - m_nLead + m_nib.nWidth <= m_rcClip.bottom;
    if (bInside && !m_nib.bDotted && std::llabs(dx) == 1)
        return PaintColumnStep(from, to);
    if (!bInside)
        VisibleSteps(line, first, last);
    if (first >= last)
        return RECT{0, 0, 0, 0};
    if (m_nib.bDotted)
        PaintDots(line, first, last);
    else if (bInside)
        PaintRunsInside(line);
    else
        PaintRuns(line, first, last);
    if (bInside) {
        // The nib's reach over the whole line, end point and all: inside.
        return RECT{std::min(from.x, to.x) - m_nLead, std::min(from.y, to.y) - m_nLead,
                    std::max(from.x, to.x) - m_nLead + m_nib.nWidth, std::max(from.y, to.y) - m_nLead + m_nib.nWidth};
    }
    // The visible steps' box, grown by the nib: positions move monotonically.
    const long long p[2] = {line.MajorAt(first), line.MajorAt(last - 1)};
    const long long q[2] = {line.MinorPos(first), line.MinorPos(last - 1)};
    const long long pMin = std::min(p[0], p[1]) - m_nLead, pMax = std::max(p[0], p[1]) - m_nLead + m_nib.nWidth;
    const long long qMin = std::min(q[0], q[1]) - m_nLead, qMax = std::max(q[0], q[1]) - m_nLead + m_nib.nWidth;
    const RECT reach =
        line.bXMajor
            ? RECT{static_cast<LONG>(pMin), static_cast<LONG>(qMin), static_cast<LONG>(pMax), static_cast<LONG>(qMax)}
            : RECT{static_cast<LONG>(qMin), static_cast<LONG>(pMin), static_cast<LONG>(qMax), static_cast<LONG>(pMax)};
    return IntersectRects(reach, m_rcClip);
}

RECT CLinePainter::PaintColumnStep(POINT from, POINT to) const
{
    // One column across (a trace's segment): n = |dy| steps down the longer
    // axis, y, and the offset across, floor((2·i + n) / (2·n)), is 0 for the
    // first k = ceil(n / 2) steps and 1 for the rest. So two spans, one in
    // each column. With dy = 0 it is the one step at the start (n = 1 along
    // x); with |dy| = 1 the one step too, as the formula gives.
    const int n = std::max(1, std::abs(to.y - from.y));
    const int sy = to.y < from.y ? -1 : 1;
    const int k = (n + 1) / 2;
    const int w = m_nib.nWidth;
    const auto span = [&](int x, int iFirst, int iLast) {
        const int yA = from.y + sy * iFirst, yB = from.y + sy * iLast;
        FillClipped(RECT{x - m_nLead, std::min(yA, yB) - m_nLead, x - m_nLead + w, std::max(yA, yB) - m_nLead + w},
                    m_nib.ink);
    };
    span(from.x, 0, k - 1);
    if (k < n)
        span(to.x, k, n - 1);
    return RECT{std::min(from.x, to.x) - m_nLead, std::min(from.y, to.y) - m_nLead,
                std::max(from.x, to.x) - m_nLead + w, std::max(from.y, to.y) - m_nLead + w};
}

long long CLinePainter::Line::RemainderAt(long long i, long long off) const
{
    if (n < kNarrow)
        return 2 * m * i + n - off * 2 * n;
    return static_cast<long long>(static_cast<__int128>(2 * m) * i + n - static_cast<__int128>(off) * 2 * n);
}

void CLinePainter::PaintRuns(const Line& line, long long first, long long last) const
{
    // Steps that share their place along the shorter axis form one run:
    // their nibs together are one rectangle.
    if (line.m == 0) {
        FillRun(line, first, last - 1, 0);
        return;
    }
    if (line.n >= 4 * line.m) {
        // Long runs (a steep trace segment's): each run's end worked out.
        for (long long i = first; i < last;) {
            const long long off = line.MinorAt(i);
            const long long j = std::min(last, line.FirstWithMinor(off + 1));
            FillRun(line, i, j - 1, off);
            i = j;
        }
        return;
    }
    // Short runs: the offset along the shorter axis is the quotient of
    // (2·m·i + n) / (2·n), kept with its remainder and stepped without
    // dividing.
    long long off = first == 0 ? 0 : line.MinorAt(first);
    long long rem = line.RemainderAt(first, off);
    long long runStart = first;
    for (long long i = first; i < last; ++i) {
        rem += 2 * line.m; // that of step i + 1
        const bool bNext = rem >= 2 * line.n;
        if (bNext || i + 1 == last) {
            FillRun(line, runStart, i, off);
            runStart = i + 1;
        }
        if (bNext) {
            rem -= 2 * line.n;
            ++off;
        }
    }
}

void CLinePainter::PaintRunsInside(const Line& line) const
{
    // Every step's nib lies inside the clip (so coordinates are small): each
    // run's rectangle goes straight to the fill, with no cutting. The run at
    // offset off ends where FirstWithMinor(off + 1) starts the next; the
    // offset grows by at most one a step, m ≤ n.
    const long long n = line.n, m = line.m;
    const int w = m_nib.nWidth;
    const int q0 = static_cast<int>(line.q0) - m_nLead;
    const int p0 = static_cast<int>(line.p0) - m_nLead;
    long long i = 0;
    for (int off = 0; i < n; ++off) {
        const long long j = m == 0 ? n : std::min(n, CeilDiv(2 * n * (off + 1) - n, 2 * m));
        // Steps i..j-1, from p0 + sp·i to p0 + sp·(j - 1) along the longer axis.
        const int pA = p0 + line.sp * static_cast<int>(i), pB = p0 + line.sp * static_cast<int>(j - 1);
        const int pMin = std::min(pA, pB), pMax = std::max(pA, pB) + w;
        const int q = q0 + line.sq * off;
        FillClipped(line.bXMajor ? RECT{pMin, q, pMax, q + w} : RECT{q, pMin, q + w, pMax}, m_nib.ink);
        i = j;
    }
}

void CLinePainter::FillRun(const Line& line, long long iFirst, long long iLast, long long off) const
{
    const long long pA = line.MajorAt(iFirst), pB = line.MajorAt(iLast);
    const long long pMin = std::min(pA, pB) - m_nLead, pMax = std::max(pA, pB) - m_nLead + m_nib.nWidth;
    const long long qMin = line.q0 + line.sq * off - m_nLead, qMax = qMin + m_nib.nWidth;
    // Cut to the clip before narrowing, so that no coordinate overflows.
    const long long l = line.bXMajor ? pMin : qMin, r = line.bXMajor ? pMax : qMax;
    const long long t = line.bXMajor ? qMin : pMin, b = line.bXMajor ? qMax : pMax;
    FillClipped(RECT{static_cast<LONG>(std::max<long long>(l, m_rcClip.left)),
                     static_cast<LONG>(std::max<long long>(t, m_rcClip.top)),
                     static_cast<LONG>(std::min<long long>(r, m_rcClip.right)),
                     static_cast<LONG>(std::min<long long>(b, m_rcClip.bottom))},
                m_nib.ink);
}

void CLinePainter::PaintDots(const Line& line, long long first, long long last) const
{
    // The offset along the shorter axis kept as a quotient and remainder of
    // (2·m·i + n) / (2·n), stepped without dividing.
    long long off = first == 0 ? 0 : line.MinorAt(first);
    long long rem = line.RemainderAt(first, off);
    for (long long i = first; i < last; ++i) {
        const bool on = (i / 3) % 2 == 0;
        if (on || m_nib.bFillGaps) {
            const long long p = line.MajorAt(i), q = line.q0 + line.sq * off;
            const long long x = line.bXMajor ? p : q, y = line.bXMajor ? q : p;
            if (x >= m_rcClip.left && x < m_rcClip.right && y >= m_rcClip.top && y < m_rcClip.bottom)
                *m_surface.Pixels(static_cast<int>(x), static_cast<int>(y)) = on ? m_nib.ink : m_nib.paper;
        }
        rem += 2 * line.m;
        if (rem >= 2 * line.n) {
            rem -= 2 * line.n;
            ++off;
        }
    }
}

void CLinePainter::FillClipped(RECT rc, uint32_t pixel) const
{
    const int w = rc.right - rc.left;
    if (w <= 0 || rc.bottom <= rc.top)
        return;
    // Spans of a pen's width down a column, as a rule: row by row through
    // one pointer.
    const ptrdiff_t stride = m_surface.Width();
    uint32_t* p = m_surface.Pixels(rc.left, rc.top, w);
    m_surface.Pixels(rc.left, rc.bottom - 1, w); // checks the last row too
    const int h = rc.bottom - rc.top;
    // Four rows a turn: a steep segment's span is mostly the loop's own
    // counting otherwise.
    int r = 0;
    if (w == 1) {
        for (; r + 4 <= h; r += 4, p += 4 * stride) {
            p[0] = pixel;
            p[stride] = pixel;
            p[2 * stride] = pixel;
            p[3 * stride] = pixel;
        }
        for (; r < h; ++r, p += stride)
            p[0] = pixel;
    } else if (w == 2) {
        for (; r + 4 <= h; r += 4, p += 4 * stride) {
            p[0] = p[1] = pixel;
            p[stride] = p[stride + 1] = pixel;
            p[2 * stride] = p[2 * stride + 1] = pixel;
            p[3 * stride] = p[3 * stride + 1] = pixel;
        }
        for (; r < h; ++r, p += stride) {
            p[0] = pixel;
            p[1] = pixel;
        }
    } else {
        for (; r < h; ++r, p += stride)
            std::fill_n(p, w, pixel);
    }
}
