// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ThdSweepView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Draws a distortion sweep on the off-screen layer and composes the cursor's read-out. The setters
// only store their values and call Redraw, which paints the whole picture again from that state:
// background, grid, 1 % mark, trace, then the cursor on top. Trace and read-out both take their
// values from FigureDb, where NaN means the step has no figure, and all positions come from XOf,
// XOfLevel and YOfDb, so grid and points share one scale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Indexed by the value of Figure, so the order must stay that of the enum.
const char* const kFigureNames[] = {"THD+N", "THD", "H2", "H3", "H4", "H5"};

// Amplitude ratio: 0 dB gives 100, -40 dB gives 1, -60 dB gives 0.1.
double Percent(double dDb)
{
    return 100.0 * std::pow(10.0, dDb / 20.0);
}

} // namespace

void CThdSweepView::ShowResult(const ThdSweepResult& result, double dFromDbfs, double dToDbfs)
{
    m_result = result;
    m_dFromDbfs = dFromDbfs;
    // Keeps the span above zero, since XOfLevel divides by it: -20 to -20 becomes -20 to -19.
    m_dToDbfs = dToDbfs > dFromDbfs ? dToDbfs : dFromDbfs + 1;
    Redraw();
}

void CThdSweepView::SetFigure(Figure figure, bool bPercent)
{
    m_figure = figure;
    m_bPercent = bPercent;
    Redraw();
}

void CThdSweepView::SetOutputVolts(double dVrmsAtFullScale)
{
    m_dVolts = dVrmsAtFullScale > 0 ? dVrmsAtFullScale : 0;
    Redraw();
}

double CThdSweepView::FigureDb(const ThdSweepPoint& p, Figure figure, bool* pBelowFloor)
{
    bool below = false;
    double db = kNaN;
    // With any other status the result is NaN, whatever the report holds.
    const bool measured = p.status == ThdPointStatus::Ok || p.status == ThdPointStatus::BelowFloor;
    if (measured && figure == Figure::Thdn) {
        // THD+N keeps the report's value even when flagged below the floor; THD and the harmonics
        // put their floor value in its place.
        below = p.thdnBelowFloor;
        db = p.report.thdnDb;
    } else if (measured && figure == Figure::Thd && p.thdMeasured) {
        below = p.thdBelowFloor;
        db = below ? p.thdFloorDb : p.report.thdDb;
    } else if (measured && figure >= Figure::H2) {
        // Harmonics count from 0 here: H2 is 0, H5 is 3. This relies on H2 to H5 being consecutive
        // and last in the enum.
        const int h = static_cast<int>(figure) - static_cast<int>(Figure::H2);
        if (p.HarmonicInBand(h)) {
            below = p.harmonicBelowFloor[static_cast<size_t>(h)];
            db = below ? p.report.harmonicFloorDb : p.HarmonicDb(h);
        }
    }
    if (pBelowFloor != nullptr)
        *pBelowFloor = below;
    // Infinities become NaN too, so callers need only test isnan.
    return std::isfinite(db) ? db : kNaN;
}

CString CThdSweepView::FigureText(const ThdSweepPoint& p, Figure figure, bool bPercent)
{
    bool below = false;
    const double db = FigureDb(p, figure, &below);
    CString s;
    const char* name = kFigureNames[static_cast<int>(figure)];
    if (std::isnan(db))
        s.Format("%s —", name);
    else if (bPercent)
        s.Format("%s %s%.4g %%", name, below ? "<" : "", Percent(db));
    else
        s.Format("%s %s%.1f dB", name, below ? "<" : "", db);
    return s;
}

int CThdSweepView::XOfLevel(double dDbfs) const
{
    const RECT rc = PlotRect();
    // On an axis from -60 to 0, a level of -30 gives 0.5, the middle. The clamp puts levels
    // outside the axis on its edge.
    const double t = (dDbfs - m_dFromDbfs) / (m_dToDbfs - m_dFromDbfs);
    return rc.left + static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (rc.right - rc.left - 1)));
}

int CThdSweepView::XOf(const ThdSweepPoint& p) const
{
    if (m_result.kind == ThdSweepPlan::Kind::Level)
        return XOfLevel(p.levelDbfs);
    const RECT rc = PlotRect();
    // Three decades across the plot: 200 Hz lies at one third, 2 kHz at two thirds.
    const double t = std::log10(p.frequencyHz / kLowHz) / std::log10(kHighHz / kLowHz);
    return rc.left + static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (rc.right - rc.left - 1)));
}

int CThdSweepView::YOfDb(double dDb) const
{
    const RECT rc = PlotRect();
    // 0 dB and above fall on the top row, -70 dB in the middle, -140 dB and below on the bottom
    // row.
    const double t = std::clamp(-dDb / kRangeDb, 0.0, 1.0);
    return rc.top + static_cast<int>(std::lround(t * (rc.bottom - rc.top - 1)));
}

const ThdSweepPoint* CThdSweepView::PointAt(int x) const
{
    const ThdSweepPoint* best = nullptr;
    // Distance is measured in pixels, and on a tie the earlier point stays. The pointer leads into
    // m_result, so it must not be kept across a ShowResult.
    for (const ThdSweepPoint& p : m_result.points)
        if (best == nullptr || std::abs(XOf(p) - x) < std::abs(XOf(*best) - x))
            best = &p;
    return best;
}

CString CThdSweepView::LevelText(double dDbfs) const
{
    CString s;
    if (m_dVolts > 0)
        s.Format("%.3g V", m_dVolts * std::pow(10.0, dDbfs / 20.0));
    else
        s.Format("%.1f dBFS", dDbfs);
    return s;
}

void CThdSweepView::Redraw()
{
    // Setters may run before the layer exists; their values are kept for a later Redraw.
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    m_dcLayer.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    const RECT rc = PlotRect();
    CFont font;
    font.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    m_dcLayer.SetTextColor(kTextColor);
    DrawGrid(rc);
    DrawOnePercent(rc);
    DrawTrace();
    // Emptied first, so that CursorText is empty when no cursor is drawn.
    m_strCursor.Empty();
    if (DrawCursorColumn(m_dcLayer, rc)) {
        if (const ThdSweepPoint* p = PointAt(m_nCursorX)) {
            CString where;
            if (m_result.kind == ThdSweepPlan::Kind::Level)
                where = LevelText(p->levelDbfs);
            else
                where.Format("%.1f Hz", p->frequencyHz);
            m_strCursor = "光标 " + where;
            // An overloaded step has no figures, so one word replaces six dashes.
            if (p->status == ThdPointStatus::Overload) {
                m_strCursor += "  过载";
            } else {
                for (Figure f : {Figure::Thdn, Figure::Thd, Figure::H2, Figure::H3, Figure::H4, Figure::H5})
                    m_strCursor += "  " + FigureText(*p, f, m_bPercent);
            }
        }
        m_dcLayer.SetTextColor(kCursorColor);
        const SIZE size = m_dcLayer.GetTextExtent(m_strCursor);
        // Right-aligned, but a text wider than the plot starts at its left edge.
        m_dcLayer.TextOut(std::max<int>(rc.left, rc.right - size.cx), 2, m_strCursor);
    }
    // The local font must leave the layer before its destructor frees it.
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CThdSweepView::DrawGrid(const RECT& rc)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kGridColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    if (m_result.kind == ThdSweepPlan::Kind::Frequency) {
        for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
            // A stand-alone point carries the frequency, so the grid line goes through the same
            // XOf as the sweep's steps.
            ThdSweepPoint at;
            at.frequencyHz = f;
            DrawFrequencyLine(m_dcLayer, rc, XOf(at), f);
        }
    } else {
        const double step = m_dToDbfs - m_dFromDbfs > 40 ? 10 : 5;
        // Starts at the first multiple of the step inside the axis: from -57 with step 10, at -50.
        // The small margin keeps the last line despite rounding.
        for (double l = std::ceil(m_dFromDbfs / step) * step; l <= m_dToDbfs + 1e-9; l += step) {
            const int x = XOfLevel(l);
            m_dcLayer.MoveTo(x, rc.top);
            m_dcLayer.LineTo(x, rc.bottom);
            const CString label = LevelText(l);
            const SIZE size = m_dcLayer.GetTextExtent(label);
            m_dcLayer.TextOut(std::clamp<int>(x - size.cx / 2, 0, m_nWidth - size.cx), rc.bottom + 2, label);
        }
    }
    // Every 20 dB, labelled in dB or in % (0 dB is 100 %).
    for (double d = 0; d >= -kRangeDb; d -= 20) {
        // Eight lines from 0 to -140 dB; in percent the lowest reads 1e-05%.
        const int y = YOfDb(d);
        m_dcLayer.MoveTo(rc.left, y);
        m_dcLayer.LineTo(rc.right, y);
        CString label;
        if (m_bPercent)
            label.Format("%g%%", Percent(d));
        else
            label.Format("%g", d);
        const SIZE size = m_dcLayer.GetTextExtent(label);
        m_dcLayer.TextOut(rc.left - size.cx - 4, std::clamp<int>(y - size.cy / 2, 0, m_nHeight - size.cy), label);
    }
    CString unit = kFigureNames[static_cast<int>(m_figure)];
    unit += m_bPercent ? " (%)" : " (dB)";
    m_dcLayer.TextOut(2, 2, unit);
    m_dcLayer.SelectObject(pOld);
}

void CThdSweepView::DrawTrace()
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTraceColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    bool bStarted = false;
    for (const ThdSweepPoint& p : m_result.points) {
        bool below = false;
        const double db = FigureDb(p, m_figure, &below);
        const int x = XOf(p);
        // Either case breaks the line, so the next drawable step begins a new one with MoveTo.
        if (std::isnan(db) || below) {
            bStarted = false;
            if (below) // a mark at the floor: the figure lies under it
                for (int d = -2; d <= 2; ++d)
                    m_dcLayer.SetPixel(x + d, YOfDb(db), kFloorColor);
            continue;
        }
        const int y = YOfDb(db);
        if (bStarted)
            m_dcLayer.LineTo(x, y);
        else
            m_dcLayer.MoveTo(x, y);
        // LineTo leaves out its end point, and a step between two gaps has no line at all; the
        // pixel makes both visible.
        m_dcLayer.SetPixel(x, y, kTraceColor);
        bStarted = true;
    }
    m_dcLayer.SelectObject(pOld);
}

void CThdSweepView::DrawOnePercent(const RECT& rc)
{
    const std::optional<double> level = m_result.OnePercentLevelDbfs();
    if (!level)
        return;
    CPen pen;
    pen.CreatePen(PS_DOT, 1, kMarkColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    const int x = XOfLevel(*level);
    m_dcLayer.MoveTo(x, rc.top);
    m_dcLayer.LineTo(x, rc.bottom);
    m_dcLayer.SelectObject(pOld);
    m_dcLayer.SetTextColor(kMarkColor);
    // Near the right edge the label stays 30 pixels inside and may lie over the line.
    m_dcLayer.TextOut(std::min<int>(x + 3, rc.right - 30), rc.top + 2, "1%");
    m_dcLayer.SetTextColor(kTextColor);
}
