// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ResponseView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

void CResponseView::SetScale(double dTopDb, double dRangeDb)
{
    // A refused scale leaves the old one in force and draws nothing. The range is the divisor in
    // YOfDb, so it must never reach zero.
    if (!std::isfinite(dTopDb) || !std::isfinite(dRangeDb) || !(dRangeDb >= 10))
        return;
    m_dTopDb = dTopDb;
    m_dRangeDb = dRangeDb;
    Redraw();
}

void CResponseView::ShowResponse(const std::vector<ResponsePoint>& points)
{
    // PointAt searches this list by bisection, so the ascending order must hold.
    m_points = points;
    Redraw();
}

void CResponseView::SetTraces(bool bMagnitude, bool bPhase, bool bDistortion)
{
    m_bMagnitude = bMagnitude;
    m_bPhase = bPhase;
    m_bDistortion = bDistortion;
    Redraw();
}

int CResponseView::XOf(double dHz) const
{
    const RECT rc = PlotRect();
    // t is 0 at 20 Hz and 1 at 20 kHz: 200 Hz gives 1/3, which is column left + 100 in a plot 301
    // wide. Zero, negative and NaN frequencies have no logarithm and go one plot width to the
    // left.
    const double t = dHz > 0 ? std::log10(dHz / kLowHz) / std::log10(kHighHz / kLowHz) : -1.0;
    // The clamp allows one plot width beyond either side, so outside frequencies stay outside
    // while the column still fits an int.
    return rc.left + static_cast<int>(std::lround(std::clamp(t, -1.0, 2.0) * (rc.right - rc.left - 1)));
}

int CResponseView::YOfDb(double dDb) const
{
    const RECT rc = PlotRect();
    // With top 10 and range 60, -20 dB gives t = 0.5, the middle row. NaN is replaced by the
    // bottom edge first, because clamp would let it through to lround.
    const double t = std::clamp(std::isnan(dDb) ? 1.0 : (m_dTopDb - dDb) / m_dRangeDb, 0.0, 1.0);
    return rc.top + static_cast<int>(std::lround(t * (rc.bottom - rc.top - 1)));
}

int CResponseView::YOfDegrees(double dDeg) const
{
    const RECT rc = PlotRect();
    // 180° is the top row and -180° the bottom one; 90° gives t = 0.25.
    const double t = std::clamp((180.0 - dDeg) / 360.0, 0.0, 1.0);
    return rc.top + static_cast<int>(std::lround(t * (rc.bottom - rc.top - 1)));
}

double CResponseView::FrequencyAt(int x) const
{
    const RECT rc = PlotRect();
    // Columns outside the plot are not clamped and give frequencies beyond the axis. In a plot 301
    // wide, left + 150 gives t = 0.5 and about 632.5 Hz.
    const double t = static_cast<double>(x - rc.left) / (rc.right - rc.left - 1);
    return kLowHz * std::pow(kHighHz / kLowHz, t);
}

const ResponsePoint* CResponseView::PointAt(double dHz) const
{
    if (m_points.empty() || !(dHz > 0))
        return nullptr;
    // Finds the first point at or above dHz; the two tests after it handle frequencies beyond
    // either end of the list.
    const auto it = std::lower_bound(m_points.begin(), m_points.end(), dHz,
                                     [](const ResponsePoint& p, double f) { return p.frequencyHz < f; });
    if (it == m_points.begin())
        return &*it;
    if (it == m_points.end())
        return &m_points.back();
    // Nearer on the log axis.
    const auto before = std::prev(it);
    // Comparing ratios puts the border at the geometric mean. Between points at 100 and 400 Hz
    // that is 200 Hz, so 210 Hz picks 400 although 100 is fewer hertz away. A tie goes to the
    // lower point.
    return std::log(it->frequencyHz / dHz) < std::log(dHz / before->frequencyHz) ? &*it : &*before;
}

void CResponseView::Redraw()
{
    // Without a layer there is nothing to draw on; the setters have already stored their values
    // for a later Redraw.
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    // The whole layer is painted over, so old traces and read-outs need no erasing.
    m_dcLayer.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    const RECT rc = PlotRect();
    CFont font;
    font.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    m_dcLayer.SetTextColor(kTextColor);
    DrawGrid(rc);
    // The magnitude last, on top of the others.
    if (m_bDistortion) {
        // The harmonics are stored relative to the magnitude: -6 dB with h3 at -40 dB is drawn at
        // -46 dB. A NaN in either makes the sum NaN and breaks the line.
        DrawTrace(
            kH3Color, [&](const ResponsePoint& p) { return p.magnitudeDb + p.h3Db; }, false);
        DrawTrace(
            kH2Color, [&](const ResponsePoint& p) { return p.magnitudeDb + p.h2Db; }, false);
    }
    if (m_bPhase)
        DrawTrace(
            kPhaseColor, [&](const ResponsePoint& p) { return p.phaseDeg; }, true);
    if (m_bMagnitude)
        DrawTrace(
            kMagnitudeColor, [&](const ResponsePoint& p) { return p.magnitudeDb; }, false);

    // Emptied before the test, so that CursorText does not keep an old read-out once the cursor
    // has left the plot.
    m_strCursor.Empty();
    // Drawn after the traces, so the cursor's line lies on top of them.
    if (DrawCursorColumn(m_dcLayer, rc)) {
        const double dHz = FrequencyAt(m_nCursorX);
        m_strCursor.Format("光标 %.1f Hz", dHz);
        if (const ResponsePoint* p = PointAt(dHz)) {
            CString more;
            more.Format("  %.2f dB  %.1f°", p->magnitudeDb, p->phaseDeg);
            m_strCursor += more;
            if (m_bDistortion) {
                auto harmonic = [](const char* pszName, double d) {
                    CString s;
                    if (std::isfinite(d))
                        s.Format("  %s %.1f dB", pszName, d);
                    else
                        s.Format("  %s —", pszName);
                    return s;
                };
                m_strCursor += harmonic("H2", p->h2Db) + harmonic("H3", p->h3Db);
            }
        }
        m_dcLayer.SetTextColor(kCursorColor);
        const SIZE size = m_dcLayer.GetTextExtent(m_strCursor);
        // Right-aligned with the plot; a text wider than the plot starts at its left edge and runs
        // over on the right.
        m_dcLayer.TextOut(std::max<int>(rc.left, rc.right - size.cx), 2, m_strCursor);
    }
    // The local font must be out of the layer before its destructor runs.
    m_dcLayer.SelectObject(pOldFont);
    // The layer can be drawn before a window exists. FALSE skips erasing the background, which
    // would only flicker under the copied layer.
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CResponseView::DrawGrid(const RECT& rc)
{
    CPen penGrid;
    penGrid.CreatePen(PS_SOLID, 1, kGridColor);
    CPen penMinor;
    penMinor.CreatePen(PS_SOLID, 1, kMinorGridColor);
    CPen* pOld = m_dcLayer.SelectObject(&penMinor);

    // Octaves from 20 Hz as the minor lines, the labelled 1-2-5 steps as
    // the major ones.
    for (double f = kLowHz * 2; f < kHighHz; f *= 2) {
        // The loop gives nine lines, 40, 80 and so on up to 10240 Hz; the next doubling, 20480, is
        // past the axis.
        const int x = XOf(f);
        m_dcLayer.MoveTo(x, rc.top);
        m_dcLayer.LineTo(x, rc.bottom);
    }
    // The major lines come second, so they cover the minor ones where both fall on the same
    // column. DrawFrequencyLine and DrawLevelLines draw with this pen.
    m_dcLayer.SelectObject(&penGrid);
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        DrawFrequencyLine(m_dcLayer, rc, XOf(f), f);
    DrawLevelLines(m_dcLayer, rc, m_dTopDb, m_dRangeDb, [this](double d) { return YOfDb(d); });
    m_dcLayer.TextOut(2, 2, "dB");
    DrawLegend();
    // Degrees on the right, every 90.
    if (m_bPhase) {
        m_dcLayer.SetTextColor(kPhaseColor);
        for (int deg = 180; deg >= -180; deg -= 90) {
            CString label;
            label.Format("%d°", deg);
            const SIZE size = m_dcLayer.GetTextExtent(label);
            // The clamp moves the 180° and -180° labels inward where centring them on their rows
            // would cut them off at the client area's edge.
            m_dcLayer.TextOut(rc.right + 4, std::clamp<int>(YOfDegrees(deg) - size.cy / 2, 0, m_nHeight - size.cy),
                              label);
        }
        m_dcLayer.SetTextColor(kTextColor);
    }
    // Putting back the first pen releases both local pens before they are destroyed.
    m_dcLayer.SelectObject(pOld);
}

void CResponseView::DrawLegend()
{
    struct Entry {
        bool shown;
        COLORREF color;
        const char* text;
    };
    const Entry entries[] = {{m_bMagnitude, kMagnitudeColor, "幅度"},
                             {m_bPhase, kPhaseColor, "相位"},
                             {m_bDistortion, kH2Color, "H2"},
                             {m_bDistortion, kH3Color, "H3"}};
    // Starts 16 pixels after the "dB" that DrawGrid writes at column 2, measured in the font now
    // selected.
    int x = 2 + m_dcLayer.GetTextExtent("dB").cx + 16;
    for (const Entry& e : entries) {
        if (!e.shown)
            continue;
        m_dcLayer.SetTextColor(e.color);
        m_dcLayer.TextOut(x, 2, e.text);
        // Only shown entries move x on, so a hidden trace leaves no gap.
        x += m_dcLayer.GetTextExtent(e.text).cx + 12;
    }
    m_dcLayer.SetTextColor(kTextColor);
}

template <typename Value> void CResponseView::DrawTrace(COLORREF color, Value value, bool bWraps)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, color);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    const RECT rc = PlotRect();
    const int nHalf = (rc.bottom - rc.top) / 2;
    bool bStarted = false;
    int nLastY = 0;
    for (const ResponsePoint& p : m_points) {
        const double v = value(p);
        // The 0.1 % allowance keeps end points that rounding has put just off the axis: 19.98 to
        // 20020 Hz still count.
        if (!std::isfinite(v) || p.frequencyHz < kLowHz * 0.999 || p.frequencyHz > kHighHz * 1.001) {
            // The next usable point then starts a new line instead of bridging the gap.
            bStarted = false;
            continue;
        }
        const int x = XOf(p.frequencyHz);
        const int y = bWraps ? YOfDegrees(v) : YOfDb(v);
        // In a plot 361 rows high, going from 170° to -170° jumps from row 10 to row 350. That is
        // 340 rows, more than the half of 180, so the line restarts there.
        if (bStarted && !(bWraps && std::abs(y - nLastY) > nHalf)) {
            m_dcLayer.LineTo(x, y);
        } else {
            m_dcLayer.MoveTo(x, y);
        }
        // LineTo leaves out its last pixel: put it in.
        m_dcLayer.SetPixel(x, y, color);
        bStarted = true;
        nLastY = y;
    }
    m_dcLayer.SelectObject(pOld);
}
