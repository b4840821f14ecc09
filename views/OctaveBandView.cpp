// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/OctaveBandView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>

void COctaveBandView::SetScale(double dTopDb, double dRangeDb)
{
    m_dTopDb = dTopDb;
    // YOf divides by the range, so it is held at 1 dB or more.
    m_dRangeDb = std::max(dRangeDb, 1.0);
    Redraw();
}

void COctaveBandView::ShowBands(const std::vector<std::string>& labels, const std::vector<double>& levels,
                                size_t nFirstResolved, const CString& unit, const CString& summary)
{
    m_labels = labels;
    m_levels = levels;
    // Keeps one level per label, which Redraw relies on when it indexes m_levels by band: missing
    // levels become "none", surplus ones are dropped.
    m_levels.resize(m_labels.size(), -INFINITY);
    m_nFirstResolved = nFirstResolved;
    m_strUnit = unit;
    m_strSummary = summary;
    Redraw();
}

void COctaveBandView::Clear()
{
    // The labels and unit stay, so the empty plot keeps its axis until the next ShowBands.
    m_levels.assign(m_labels.size(), -INFINITY);
    m_strSummary.Empty();
    Redraw();
}

int COctaveBandView::BandAt(int x) const
{
    const RECT rc = PlotRect();
    if (m_labels.empty() || x < rc.left || x >= rc.right)
        return -1;
    const double dWidth = static_cast<double>(rc.right - rc.left) / static_cast<double>(m_labels.size());
    // With 10 bands over 300 pixels each is 30 wide, so 95 pixels from the left edge is band 3.
    // The minimum keeps a rounded quotient at the right edge from passing the last band.
    return std::min(static_cast<int>((x - rc.left) / dWidth), static_cast<int>(m_labels.size()) - 1);
}

int COctaveBandView::YOf(const RECT& rc, double dDb) const
{
    // Minus infinity and NaN become the scale's bottom, while plus infinity passes the test and is
    // clamped to the top. With top 0, range 120 and a plot 201 rows high, -30 dB lies 50 rows
    // down.
    const double d =
        std::clamp(std::isfinite(dDb) || dDb > 0 ? dDb : m_dTopDb - m_dRangeDb, m_dTopDb - m_dRangeDb, m_dTopDb);
    return rc.top + static_cast<int>(std::lround((m_dTopDb - d) / m_dRangeDb * (rc.bottom - rc.top - 1)));
}

void COctaveBandView::Redraw()
{
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    m_dcLayer.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    const RECT rc = PlotRect();
    CFont font;
    font.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    m_dcLayer.SetTextColor(kTextColor);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kGridColor);
    CPen* pOldPen = m_dcLayer.SelectObject(&pen);
    // Drawn before the bars, which therefore cover the lines.
    DrawLevelLines(m_dcLayer, rc, m_dTopDb, m_dRangeDb, [&](double d) { return YOf(rc, d); });
    m_dcLayer.SelectObject(pOldPen);
    m_dcLayer.TextOut(2, 2, m_strUnit);
    DrawBars(rc);
    DrawLabels(rc);
    m_dcLayer.TextOut(rc.left, 2, m_strSummary);
    m_strCursor.Empty();
    const int nBand = BandAt(m_nCursorX);
    // The band is tested first: -1, for a cursor outside the plot or no bands, must not index the
    // vectors below.
    if (nBand >= 0 && DrawCursorColumn(m_dcLayer, rc)) {
        const double d = m_levels[static_cast<size_t>(nBand)];
        if (std::isfinite(d))
            m_strCursor.Format("%s Hz  %.1f %s", m_labels[static_cast<size_t>(nBand)].c_str(), d,
                               m_strUnit.GetString());
        else
            m_strCursor.Format("%s Hz  —", m_labels[static_cast<size_t>(nBand)].c_str());
        const SIZE size = m_dcLayer.GetTextExtent(m_strCursor);
        m_dcLayer.TextOut(std::max<int>(rc.left, rc.right - size.cx), 2, m_strCursor);
    }
    // Deselected before the local font is destroyed, as the pen was above.
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void COctaveBandView::DrawBars(const RECT& rc)
{
    if (m_labels.empty())
        return;
    const double dWidth = static_cast<double>(rc.right - rc.left) / static_cast<double>(m_labels.size());
    const int nBottom = rc.bottom - 1;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        // A band without a level gets no bar, though its label is still drawn.
        if (!std::isfinite(m_levels[i]))
            continue;
        // Both edges are rounded from the band's index rather than adding up widths, so neighbours
        // share an edge and no error builds up: 3 bands over 100 pixels have edges at 0, 33, 67
        // and 100.
        const int x0 = rc.left + static_cast<int>(std::lround(dWidth * static_cast<double>(i)));
        const int x1 = rc.left + static_cast<int>(std::lround(dWidth * static_cast<double>(i + 1)));
        // A gap between bars once they are wide enough to show one.
        const int nGap = x1 - x0 > 3 ? 1 : 0;
        const int y = YOf(rc, m_levels[i]);
        // A level at or below the scale's bottom has no height and is skipped. The width is at
        // least 1, so bars stay visible even with more bands than pixels.
        if (nBottom > y)
            m_dcLayer.FillSolidRect(x0, y, std::max(x1 - x0 - nGap, 1), nBottom - y,
                                    i < m_nFirstResolved ? kDimBarColor : kBarColor);
    }
}

void COctaveBandView::DrawLabels(const RECT& rc)
{
    if (m_labels.empty())
        return;
    const double dWidth = static_cast<double>(rc.right - rc.left) / static_cast<double>(m_labels.size());
    // Every band's label when there is room, else every second, fourth ...
    // so that none overlaps the next.
    const SIZE wide = m_dcLayer.GetTextExtent("12.5k");
    size_t nStep = 1;
    // With bands 10 pixels wide and a sample text of 28, the step doubles from 1 to 4, as 40 is
    // the first spacing to reach 32. The second test ends the loop on a very narrow plot.
    while (dWidth * static_cast<double>(nStep) < wide.cx + 4 && nStep < m_labels.size())
        nStep *= 2;
    for (size_t i = 0; i < m_labels.size(); i += nStep) {
        const SIZE size = m_dcLayer.GetTextExtent(m_labels[i].c_str());
        const int x = rc.left + static_cast<int>(std::lround(dWidth * (static_cast<double>(i) + 0.5)));
        // Centred under its band but kept inside the layer; the inner maximum keeps the clamp's
        // upper bound from falling below 0 when the text is wider than the view.
        m_dcLayer.TextOut(std::clamp<int>(x - size.cx / 2, 0, std::max(0, m_nWidth - size.cx)), rc.bottom + 2,
                          m_labels[i].c_str());
    }
}
