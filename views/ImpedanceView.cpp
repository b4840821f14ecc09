// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ImpedanceView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Degrees(const std::complex<double>& z)
{
    // std::arg gives radians from -pi to +pi, so a result can lie outside the -90 to +90 degrees
    // drawn; Row then holds it at the plot's edge.
    return std::arg(z) * 180.0 / kPi;
}

// The nearest of 1, 2 and 5 times a power of ten at or above d.
double RoundUp(double d)
{
    // Needs d above 0, which FitScale ensures by returning early on a curve without usable points.
    // For d = 63 the decade is 10, the candidates are 10, 20, 50 and 100, and 100 is returned.
    const double decade = std::pow(10.0, std::floor(std::log10(d)));
    // The small slack keeps a d that rounding put a hair above a step, such as 50.00000001, on 50
    // instead of jumping to 100.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= d * (1 - 1e-9))
            return m * decade;
    return 10 * decade;
}

// Turns a fraction of the plot's height into a row, 0 at the bottom and 1 at the top. rc.bottom is
// exclusive, so with top 18 and bottom 219 a t of 0.25 gives 218 - 50 = 168.
int Row(const RECT& rc, double t)
{
    return rc.bottom - 1 - static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (rc.bottom - rc.top - 1)));
}

} // namespace

void CImpedanceView::ShowCurve(const std::vector<ThieleSmall::Point>& curve)
{
    m_curve = curve;
    // Must come before Redraw: grid labels and trace both map through the ends set here.
    FitScale();
    Redraw();
}

void CImpedanceView::SetLogOhms(bool bLog)
{
    // The ends depend on the mode, so they are fitted again; a linear scale's low end of 0 has no
    // logarithm.
    m_bLogOhms = bLog;
    FitScale();
    Redraw();
}

void CImpedanceView::FitScale()
{
    // Zero marks "nothing found yet", which works because only values above 0 are accepted below.
    double lo = 0, hi = 0;
    for (const ThieleSmall::Point& p : m_curve) {
        const double z = std::abs(p.ohms);
        if (!std::isfinite(z) || z <= 0)
            continue;
        lo = lo == 0 ? z : std::min(lo, z);
        hi = std::max(hi, z);
    }
    if (hi <= 0) {
        m_dLowOhms = m_bLogOhms ? 1 : 0;
        m_dHighOhms = 100;
        return;
    }
    if (m_bLogOhms) {
        m_dLowOhms = std::pow(10.0, std::floor(std::log10(lo)));
        // A curve from 3.2 to 47 ohms gives 1 to 100. If every value is exactly 100, floor and
        // ceiling meet and the second term makes the top 1000, so YOfOhms never divides by
        // log10(1) = 0.
        m_dHighOhms = std::max(std::pow(10.0, std::ceil(std::log10(hi))), 10 * m_dLowOhms);
    } else {
        m_dLowOhms = 0;
        // Five percent of headroom before rounding: 47 becomes 49.35 and the top 50, while 48
        // becomes 50.4 and the top 100.
        m_dHighOhms = RoundUp(hi * 1.05);
    }
}

int CImpedanceView::XOfHz(double dHz) const
{
    const RECT rc = PlotRect();
    // Zero or negative frequencies have no logarithm and go to the left edge.
    const double t = dHz > 0 ? std::log10(dHz / kLowHz) / std::log10(kHighHz / kLowHz) : 0.0;
    return rc.left + static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (rc.right - rc.left - 1)));
}

int CImpedanceView::YOfOhms(double dOhms) const
{
    // On a log scale from 1 to 100 ohms, 10 ohms gives 0.5, the middle row.
    double t = 0;
    if (m_bLogOhms)
        t = dOhms > 0 ? std::log10(dOhms / m_dLowOhms) / std::log10(m_dHighOhms / m_dLowOhms) : 0.0;
    else
        t = (dOhms - m_dLowOhms) / (m_dHighOhms - m_dLowOhms);
    return Row(PlotRect(), t);
}

int CImpedanceView::YOfDegrees(double dDeg) const
{
    return Row(PlotRect(), (dDeg + 90.0) / 180.0);
}

const ThieleSmall::Point* CImpedanceView::PointAt(int x) const
{
    // Distance is measured in columns, not hertz, and the strict comparison keeps the earlier of
    // two equally near points. The pointer leads into m_curve, so it holds only until the next
    // ShowCurve.
    const ThieleSmall::Point* best = nullptr;
    for (const ThieleSmall::Point& p : m_curve)
        if (best == nullptr || std::abs(XOfHz(p.hz) - x) < std::abs(XOfHz(best->hz) - x))
            best = &p;
    return best;
}

void CImpedanceView::Redraw()
{
    // Before the layer exists the setters only store their values; Relayout draws them once it is
    // made.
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
    DrawTraces();
    // Emptied first, so that no old read-out survives when the cursor column is not drawn.
    m_strCursor.Empty();
    if (DrawCursorColumn(m_dcLayer, rc)) {
        if (const ThieleSmall::Point* p = PointAt(m_nCursorX))
            m_strCursor.Format("光标 %.1f Hz  %.3g Ω  %.1f°", p->hz, std::abs(p->ohms), Degrees(p->ohms));
        m_dcLayer.SetTextColor(kCursorColor);
        const SIZE size = m_dcLayer.GetTextExtent(m_strCursor);
        m_dcLayer.TextOut(std::max<int>(rc.left, rc.right - size.cx), 2, m_strCursor);
    }
    // The local font must be out of the context before it is destroyed at the end of this
    // function.
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CImpedanceView::DrawGrid(const RECT& rc)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kGridColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    for (double f : {10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        DrawFrequencyLine(m_dcLayer, rc, XOfHz(f), f);
    // Ohms on the left: 1, 2, 5 in each decade (log) or ten steps (linear).
    std::vector<double> ohms;
    if (m_bLogOhms) {
        // From 1 to 100 this gives 1, 2, 5, 10, 20, 50 and 100; the inner test drops 200 and 500.
        // The slack keeps the top line despite rounding.
        for (double d = m_dLowOhms; d <= m_dHighOhms * (1 + 1e-9); d *= 10)
            for (double m : {1.0, 2.0, 5.0})
                if (d * m <= m_dHighOhms * (1 + 1e-9))
                    ohms.push_back(d * m);
    } else {
        // Steps of two tenths: a top of 50 gives lines at 0, 10, 20, 30, 40 and 50.
        for (int i = 0; i <= 10; i += 2)
            ohms.push_back(m_dLowOhms + (m_dHighOhms - m_dLowOhms) * i / 10);
    }
    for (double z : ohms) {
        const int y = YOfOhms(z);
        m_dcLayer.MoveTo(rc.left, y);
        m_dcLayer.LineTo(rc.right, y);
        CString label;
        label.Format("%g", z);
        const SIZE size = m_dcLayer.GetTextExtent(label);
        // Centred on its line, but kept inside the layer at the top and bottom.
        m_dcLayer.TextOut(rc.left - size.cx - 4, std::clamp<int>(y - size.cy / 2, 0, m_nHeight - size.cy), label);
    }
    // Degrees on the right, in the phase's colour.
    m_dcLayer.SetTextColor(kPhaseColor);
    for (double d = -90; d <= 90; d += 45) {
        CString label;
        label.Format("%g°", d);
        const SIZE size = m_dcLayer.GetTextExtent(label);
        m_dcLayer.TextOut(rc.right + 3, std::clamp<int>(YOfDegrees(d) - size.cy / 2, 0, m_nHeight - size.cy), label);
    }
    m_dcLayer.SetTextColor(kTextColor);
    m_dcLayer.TextOut(2, 2, "|Z| (Ω)");
    m_dcLayer.SelectObject(pOld);
}

void CImpedanceView::DrawTraces()
{
    // Phase goes first, so the ohms trace lies on top where they cross.
    for (const bool bPhase : {true, false}) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, bPhase ? kPhaseColor : kOhmsColor);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        bool bStarted = false;
        for (const ThieleSmall::Point& p : m_curve) {
            const double z = std::abs(p.ohms);
            // An unusable point breaks the line, and the next good one starts afresh with MoveTo.
            // The 1.001 admits a last point slightly above 20 kHz, which XOfHz puts on the right
            // edge.
            if (!std::isfinite(z) || p.hz < kLowHz || p.hz > kHighHz * 1.001) {
                bStarted = false;
                continue;
            }
            const int x = XOfHz(p.hz);
            const int y = bPhase ? YOfDegrees(Degrees(p.ohms)) : YOfOhms(z);
            if (bStarted)
                m_dcLayer.LineTo(x, y);
            else
                m_dcLayer.MoveTo(x, y);
            // LineTo leaves out its end pixel, and a point standing alone gets no line at all;
            // this makes both visible.
            m_dcLayer.SetPixel(x, y, bPhase ? kPhaseColor : kOhmsColor);
            bStarted = true;
        }
        m_dcLayer.SelectObject(pOld);
    }
}
