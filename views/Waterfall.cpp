// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/Waterfall.h"

#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>

namespace {

// The first of 1, 2 or 5 times a power of ten that is at least dRaw.
double RoundStepAbove(double dRaw)
{
    const double dPow = std::pow(10.0, std::floor(std::log10(dRaw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * dPow >= dRaw * (1 - 1e-9))
            return m * dPow;
    return 10.0 * dPow;
}

} // namespace

COLORREF CWaterfall::ColorAt(double t)
{
    static const int stops[][3] = {{0, 0, 0}, {0, 0, 200}, {0, 200, 220}, {240, 230, 0}, {230, 30, 0}, {255, 255, 255}};
    constexpr int kLast = 5;
    const double at = std::clamp(t, 0.0, 1.0) * kLast;
    const int i = std::min(static_cast<int>(at), kLast - 1);
    const double f = at - i;
    auto mix = [&](int c) { return static_cast<int>(std::lround(stops[i][c] + f * (stops[i + 1][c] - stops[i][c]))); };
    return RGB(mix(0), mix(1), mix(2));
}

void CWaterfall::Clear(int nWidth, int nHeight, COLORREF background)
{
    // A bitmap is freed only once another has taken its place in its
    // context: the new ones are selected before the old ones go.
    m_nWidth = std::max(nWidth, 1);
    m_nHeight = std::max(nHeight, 1);
    for (int i = 0; i < 2; ++i) {
        if (m_dc[i].GetSafeHdc() == nullptr)
            m_dc[i].CreateCompatibleDC(nullptr);
        auto pBitmap = std::make_unique<CBitmap>();
        pBitmap->CreateCompatibleBitmap(&m_dc[i], m_nWidth, m_nHeight);
        m_dc[i].SelectObject(pBitmap.get());
        m_pBitmap[i] = std::move(pBitmap);
        m_dc[i].FillSolidRect(0, 0, m_nWidth, m_nHeight, background);
    }
    m_times.assign(static_cast<size_t>(m_nHeight), 0.0);
    m_nHead = 0;
    m_nRows = 0;
}

void CWaterfall::PushRow(const std::vector<COLORREF>& colors, double dSeconds)
{
    if (!m_pBitmap[0] || !m_pBitmap[1])
        return;
    CDC& older = m_dc[m_nNewer];
    CDC& newer = m_dc[1 - m_nNewer];
    newer.BitBlt(0, 1, m_nWidth, m_nHeight - 1, &older, 0, 0, SRCCOPY);
    const int n = std::min(m_nWidth, static_cast<int>(colors.size()));
    for (int x = 0; x < n; ++x)
        newer.SetPixel(x, 0, colors[static_cast<size_t>(x)]);
    m_nNewer = 1 - m_nNewer;
    // Times only go forward: a row said to be older than the one before
    // counts as of the same time.
    if (m_nRows > 0)
        dSeconds = std::max(dSeconds, NewestSeconds());
    m_nHead = (m_nHead + 1) % m_nHeight;
    m_times[static_cast<size_t>(m_nHead)] = dSeconds;
    m_nRows = std::min(m_nRows + 1, m_nHeight);
}

double CWaterfall::AgeOf(int r) const
{
    const int i = ((m_nHead - r) % m_nHeight + m_nHeight) % m_nHeight;
    return NewestSeconds() - m_times[static_cast<size_t>(i)];
}

void CWaterfall::Draw(CDC& dc, const RECT& rc)
{
    if (!m_pBitmap[m_nNewer])
        return;
    dc.BitBlt(rc.left, rc.top, std::min<int>(m_nWidth, rc.right - rc.left),
              std::min<int>(m_nHeight, rc.bottom - rc.top), &m_dc[m_nNewer], 0, 0, SRCCOPY);
}

void CWaterfall::DrawTimeAxis(CDC& dc, const RECT& rc, COLORREF text, COLORREF tick) const
{
    if (m_nRows == 0)
        return;
    // The step from the pace so far over the whole plot's height, so that
    // labels come about kTimeLabelSpacing pixels apart or more.
    double dStep = 0;
    const double dShown = AgeOf(m_nRows - 1);
    if (m_nRows > 1 && dShown > 0) {
        const double dPlotSeconds = dShown / (m_nRows - 1) * (m_nHeight - 1);
        dStep = RoundStepAbove(dPlotSeconds / std::max(1, (m_nHeight - 1) / kTimeLabelSpacing));
    }
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, tick);
    CPen* pOld = dc.SelectObject(&pen);
    dc.SetTextColor(text);
    // Each label at the row its age falls on, between two rows where it
    // falls between them.
    int r = 0;
    int yLast = -1000; // the last label's row
    for (int k = 0; dStep > 0 || k == 0; ++k) {
        const double dAge = k * dStep;
        while (r < m_nRows && AgeOf(r) < dAge - 1e-9)
            ++r;
        if (r >= m_nRows)
            break;
        double dRow = r;
        if (r > 0) {
            const double a0 = AgeOf(r - 1), a1 = AgeOf(r);
            dRow = r - 1 + (dAge - a0) / (a1 - a0);
        }
        const int y = rc.top + static_cast<int>(std::lround(dRow));
        CString label;
        if (k == 0)
            label = "0 s";
        else
            label.Format("-%g s", dAge);
        const SIZE size = dc.GetTextExtent(label);
        // None reaches down to the frequency labels' row; none is drawn
        // over the one before where a stretch of rows came slower.
        if (y + size.cy - size.cy / 2 > rc.bottom + 1)
            break;
        if (y - yLast < size.cy + 2)
            continue;
        yLast = y;
        dc.MoveTo(rc.left - 3, y);
        dc.LineTo(rc.left, y);
        dc.TextOut(rc.left - 5 - size.cx, std::max<int>(0, y - size.cy / 2), label);
    }
    dc.SelectObject(pOld);
}

void CWaterfall::DrawColorBar(CDC& dc, const RECT& rc, int nViewWidth, double dTopDb, double dRangeDb,
                              const CString& unit, const std::function<COLORREF(double)>& colorOf, COLORREF text)
{
    const int w = rc.right - rc.left;
    const double dBottomDb = dTopDb - dRangeDb;
    const int yBar = rc.bottom + kBarGap;
    // Column x shows the level the waterfall gives that colour to.
    auto levelAt = [&](int x) { return dBottomDb + dRangeDb * (x - rc.left) / std::max(1, w - 1); };
    for (int x = rc.left; x < rc.right; ++x)
        dc.FillSolidRect(x, yBar, 1, kBarHeight, colorOf(levelAt(x)));

    // Labels on whole steps, as the spectrum's level lines (10 dB, 20 over
    // ranges above 120), wider apart where they would crowd.
    dc.SetTextColor(text);
    const int yLabel = yBar + kBarHeight + 2;
    const SIZE unitSize = dc.GetTextExtent(unit);
    dc.TextOut(2, yLabel, unit);
    CString widest;
    widest.Format("%g", std::floor(dBottomDb));
    const int nWidest = std::max(dc.GetTextExtent(widest).cx, dc.GetTextExtent("-100").cx);
    double dStep = dRangeDb > 120 ? 20.0 : 10.0;
    while (dStep / dRangeDb * (w - 1) < nWidest + 8)
        dStep = RoundStepAbove(dStep * 1.5);
    const auto xOf = [&](double d) {
        return rc.left + static_cast<int>(std::lround((d - dBottomDb) / dRangeDb * (w - 1)));
    };
    for (double d = std::floor(dTopDb / dStep + 1e-9) * dStep; d >= dBottomDb - 1e-9; d -= dStep) {
        const int x = xOf(d);
        dc.FillSolidRect(x, yBar + kBarHeight, 1, 2, text);
        CString label;
        label.Format("%g", d + 0.0); // + 0.0: no "-0"
        const SIZE size = dc.GetTextExtent(label);
        dc.TextOut(std::clamp<int>(x - size.cx / 2, 2 + unitSize.cx + 4, nViewWidth - size.cx), yLabel, label);
    }
}
