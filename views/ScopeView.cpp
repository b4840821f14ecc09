// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ScopeView.h"

#include "platform/core/NumberText.h"
#include "platform/gdi/CFont.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Samples each side of a point that the interpolation weighs.
constexpr int kTaps = 8;
// How near (pixels) the pointer must come to the trigger marker to take it.
constexpr int kGrip = 6;

// std::lround of a value within ±1e6, without the library call a point
// costs otherwise: halves away from zero. The truncation and the difference
// from it are exact at such magnitudes, so the result is lround's.
long RoundNear(double d)
{
    // For -2.5, a is 2.5 and r is 2; the difference of 0.5 raises r to 3, and the sign gives -3.
    const double a = std::fabs(d);
    auto r = static_cast<long>(a);
    if (a - static_cast<double>(r) >= 0.5)
        ++r;
    return d < 0 ? -r : r;
}

} // namespace

void CScopeView::OnLayerMade()
{
    m_bGridDrawn = false; // drawn anew at this size
}

const CMessageMap* CScopeView::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CScopeView::OnSize>(),
        MapMessage<WM_MOUSEMOVE, &CScopeView::OnMouseMove>(),
        MapMessage<WM_LBUTTONDOWN, &CScopeView::OnLeftDown>(),
        MapMessage<WM_LBUTTONUP, &CScopeView::OnLeftUp>(),
        MapMessage<WM_RBUTTONDOWN, &CScopeView::OnRightDown>(),
    };
    static const CMessageMap map{&CLayerView::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CScopeView::SetChannel(int nChannel, const Channel& c)
{
    // fsPerDiv is a divisor in YOf, so zero, negative and non-finite values are refused and the
    // channel keeps its old settings.
    if (!(c.fsPerDiv > 0) || !std::isfinite(c.fsPerDiv) || !std::isfinite(c.offsetDiv))
        return;
    m_channels[Trace(nChannel)] = c;
    Redraw();
}

void CScopeView::SetTimebase(double dSecondsPerDiv)
{
    // The timebase is a divisor in XOfTime. Written as !(x > 0), the test also catches NaN.
    if (!(dSecondsPerDiv > 0) || !std::isfinite(dSecondsPerDiv))
        return;
    m_dTimebase = dSecondsPerDiv;
    Redraw();
}

void CScopeView::SetXY(bool bXY)
{
    // Only a real change discards the drawn grid; setting the same mode again keeps it.
    if (bXY != m_bXY)
        m_bGridDrawn = false; // XY has square divisions
    m_bXY = bXY;
    Redraw();
}

void CScopeView::SetTrigger(int nChannel, double dLevel, double dPosition, bool bShown)
{
    // The mask keeps the index at 0 or 1 for whatever is passed in.
    m_nTriggerChannel = nChannel & 1;
    m_dTriggerLevel = dLevel;
    m_dTriggerPosition = std::clamp(dPosition, 0.0, 1.0);
    m_bTriggerShown = bShown;
    Redraw();
}

void CScopeView::SetVoltsPerFullScale(double dLeft, double dRight)
{
    // Zero stands for no calibration: InUnit then returns the value unchanged and Unit says "FS".
    // Negative and NaN factors end up here too.
    m_voltsPerFs[0] = dLeft > 0 ? dLeft : 0;
    m_voltsPerFs[1] = dRight > 0 ? dRight : 0;
    Redraw();
}

void CScopeView::SetHeadline(const CString& s)
{
    m_strHeadline = s;
    Redraw();
}

void CScopeView::ShowRecord(std::vector<float> left, std::vector<float> right, double dFirst, double dRate)
{
    // Both channels, the start and the rate are replaced before the single Redraw, so no picture
    // mixes two records. The residual stays as it was.
    m_record[0] = std::move(left);
    m_record[1] = std::move(right);
    m_dFirst = dFirst;
    m_dRate = dRate;
    Redraw();
}

void CScopeView::ClearRecord()
{
    // The loop takes in the residual along with the two channels.
    for (std::vector<float>& r : m_record)
        r.clear();
    Redraw();
}

void CScopeView::ShowResidual(std::vector<float> residual, int nGain, double dLevelDb)
{
    m_record[kResidual] = std::move(residual);
    m_nResidualGain = nGain;
    m_dResidualDb = dLevelDb;
    Redraw();
}

CString CScopeView::ResidualKey() const
{
    CString text;
    // A level that is not finite has no number to show, so the key gives the gain alone.
    if (std::isfinite(m_dResidualDb))
        text.Format("残差 ×%d（%.1f dB）", m_nResidualGain, m_dResidualDb);
    else
        text.Format("残差 ×%d", m_nResidualGain);
    return text;
}

void CScopeView::SetCursor(int i, double dTime, double dLevel)
{
    // A NaN time or level counts as not set: CursorText leaves out the difference that needs it.
    m_cursorTime[i & 1] = dTime;
    m_cursorLevel[i & 1] = dLevel;
    Redraw();
}

int CScopeView::CursorChannel() const
{
    // Channel 1 is chosen only when it is shown and channel 0 is not; with both hidden the answer
    // is still 0.
    return m_channels[0].shown || !m_channels[1].shown ? 0 : 1;
}

double CScopeView::InUnit(int nChannel, double dValue) const
{
    const double v = m_voltsPerFs[nChannel & 1];
    return v > 0 ? dValue * v : dValue;
}

const char* CScopeView::Unit(int nChannel) const
{
    return m_voltsPerFs[nChannel & 1] > 0 ? "V" : "FS";
}

CString CScopeView::CursorText() const
{
    CString s;
    if (std::isfinite(m_cursorTime[0]) && std::isfinite(m_cursorTime[1])) {
        // Signed: negative when the second cursor is left of the first. The frequency uses the
        // absolute value, so ±2 ms both read 500 Hz.
        const double dt = m_cursorTime[1] - m_cursorTime[0];
        s = "Δt = " + CString(FormatSeconds(dt));
        // Two cursors in the same column have no reciprocal to show.
        if (dt != 0) {
            CString f;
            f.Format("  1/Δt = %.5g Hz", 1.0 / std::abs(dt));
            s += f;
        }
    }
    if (std::isfinite(m_cursorLevel[0]) && std::isfinite(m_cursorLevel[1])) {
        const int ch = CursorChannel();
        CString v;
        // The gap is added only when the time part stands before it. The level difference is
        // scaled in the unit of the channel the cursors read.
        v.Format("%sΔV = %.4g %s", s.IsEmpty() ? "" : "  ", InUnit(ch, m_cursorLevel[1] - m_cursorLevel[0]), Unit(ch));
        s += v;
    }
    return s;
}

RECT CScopeView::PlotRect() const
{
    return RECT{kLeftMargin, kTopMargin, std::max(kLeftMargin + 2, m_nWidth - kRightMargin),
                std::max(kTopMargin + 2, m_nHeight - kBottomMargin)};
}

int CScopeView::XOfTime(double dSeconds) const
{
    const RECT rc = PlotRect();
    // Time 0 is the plot's left column and the full span of divisions its right one; in a plot 501
    // wide, half the span is left + 250. Times outside the span give columns outside the plot.
    return rc.left + static_cast<int>(std::lround(dSeconds / (kDivisionsX * m_dTimebase) * (rc.right - rc.left - 1)));
}

double CScopeView::TimeAt(int x) const
{
    const RECT rc = PlotRect();
    // The inverse of XOfTime. Columns left of the plot give negative times.
    return static_cast<double>(x - rc.left) / std::max<int>(1, rc.right - rc.left - 1) * kDivisionsX * m_dTimebase;
}

int CScopeView::YOf(int nChannel, double dValue) const
{
    const RECT rc = PlotRect();
    const Channel& c = m_channels[Trace(nChannel)];
    const double h = rc.bottom - rc.top - 1;
    // Rows grow downwards, hence the subtraction. With 0.25 per division and an offset of 1, a
    // value of 0.5 lies 2 + 1 = 3 divisions above the centre.
    const double y = rc.top + h / 2 - (dValue / c.fsPerDiv + c.offsetDiv) * h / kDivisionsY;
    // The limit keeps far-off values within the range RoundNear is exact for and within an int.
    return static_cast<int>(RoundNear(std::clamp(y, -1e6, 1e6)));
}

double CScopeView::ValueAt(int nChannel, int y) const
{
    const RECT rc = PlotRect();
    const Channel& c = m_channels[Trace(nChannel)];
    const double h = std::max(1, static_cast<int>(rc.bottom - rc.top - 1));
    // YOf solved for the value: 3 divisions above the centre, less an offset of 1, times 0.25 per
    // division is 0.5 again.
    return ((rc.top + h / 2 - y) * kDivisionsY / h - c.offsetDiv) * c.fsPerDiv;
}

double CScopeView::Interpolate(const std::vector<float>& x, double dPos)
{
    // Sinc under a Hann window of kTaps samples each side, for 256 fractions
    // of a sample between two samples (a 512th of a sample off at worst,
    // under a fifth of a pixel where a sample is 100 pixels wide), worked
    // out once.
    // The weights are rounded to float and kept as double, which spares
    // a conversion a tap and sums the same products.
    constexpr int kPhases = 256;
    struct Kernel {
        double w[kPhases + 1][2 * kTaps];
        Kernel()
        {
            for (int p = 0; p <= kPhases; ++p) {
                const double frac = static_cast<double>(p) / kPhases;
                for (int j = -kTaps + 1; j <= kTaps; ++j) {
                    const double d = j - frac; // distance from the point, samples
                    // At the point itself the quotient would be 0/0; its limit is 1.
                    const double sinc = d == 0 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
                    // The window falls to 0 at 8 samples from the point, so a tap entering or
                    // leaving the sum there makes no step in the curve.
                    const double hann = 0.5 + 0.5 * std::cos(std::numbers::pi * d / kTaps);
                    // Offsets j from -7 to 8 are stored at 0 to 15; the loops below rely on the
                    // same shift.
                    w[p][j + kTaps - 1] = static_cast<double>(static_cast<float>(sinc * hann));
                }
            }
        }
    };
    // Built on the first call and shared by every later one.
    static const Kernel kernel;
    const long n = static_cast<long>(x.size());
    // floor, not truncation, so that -0.25 becomes sample -1 plus 0.75 and the fraction is never
    // negative.
    long base = static_cast<long>(std::floor(dPos));
    // Position 10.3 gives 0.3 * 256 = 76.8, so phase 77.
    int phase = static_cast<int>(RoundNear((dPos - static_cast<double>(base)) * kPhases));
    // A fraction just below 1 rounds up to the next sample: 10.999 gives phase 256, which becomes
    // sample 11 with phase 0.
    if (phase == kPhases) {
        ++base;
        phase = 0;
    }
    // Exactly on a sample the sum is not needed: the sample itself is returned, or 0 off the
    // record.
    if (phase == 0)
        return base >= 0 && base < n ? x[static_cast<size_t>(base)] : 0.0;
    const double* w = kernel.w[phase];
    double sum = 0;
    // On a record of 100 samples this holds for base 7 to 91.
    if (base - kTaps + 1 >= 0 && base + kTaps < n) {
        // Every tap on the record (all but its ends): no test a tap, the
        // same sum in the same order.
        const float* p = x.data() + (base - kTaps + 1);
        for (int j = 0; j < 2 * kTaps; ++j)
            sum += static_cast<double>(p[j]) * w[j];
        return sum;
    }
    for (int j = -kTaps + 1; j <= kTaps; ++j) {
        const long k = base + j;
        // Samples beyond the record count as 0 and the weights are not rescaled, so the curve
        // falls towards 0 around the ends.
        if (k >= 0 && k < n)
            sum += static_cast<double>(x[static_cast<size_t>(k)]) * w[j + kTaps - 1];
    }
    return sum;
}

void CScopeView::HoldRedraw(bool bHold)
{
    // Holds nest: after two holds, the second release draws. A surplus release stops at 0 instead
    // of going negative, and draws too.
    m_nHolds = std::max(0, m_nHolds + (bHold ? 1 : -1));
    if (!bHold && m_nHolds == 0)
        Redraw();
}

LRESULT CScopeView::OnLeftDown(WPARAM /*wParam*/, LPARAM lParam)
{
    const int x = static_cast<short>(lParam & 0xFFFF), y = static_cast<short>((lParam >> 16) & 0xFFFF);
    const RECT rc = PlotRect();
    const int yTrigger = YOf(m_nTriggerChannel, m_dTriggerLevel);
    // The grip starts 6 pixels inside the plot's right edge and takes in the margin beyond it,
    // within 6 rows of the level. It is tested before the cursor, so a click there does not move
    // cursor 0.
    if (!m_bXY && m_bTriggerShown && x >= rc.right - kGrip && std::abs(y - yTrigger) <= kGrip) {
        m_bDraggingTrigger = true;
        return 0;
    }
    if (m_bXY)
        return 0;
    SetCursor(0, TimeAt(x), ValueAt(CursorChannel(), y));
    // Called after SetCursor, so that the listener already finds the new position in CursorText.
    if (onCursors)
        onCursors();
    return 0;
}

LRESULT CScopeView::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_bDraggingTrigger)
        return 0;
    // A button let go outside the window may send no button-up here; the first move without it
    // ends the drag.
    if (!(wParam & MK_LBUTTON)) {
        m_bDraggingTrigger = false;
        return 0;
    }
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    // A drag above or below the plot can read past full scale, so the level is held within ±1.
    const double level = std::clamp(ValueAt(m_nTriggerChannel, y), -1.0, 1.0);
    // The level is only reported, not stored: the marker moves once SetTrigger brings the new
    // level in.
    if (onTriggerLevel)
        onTriggerLevel(level);
    return 0;
}

LRESULT CScopeView::OnLeftUp(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    m_bDraggingTrigger = false;
    return 0;
}

LRESULT CScopeView::OnRightDown(WPARAM /*wParam*/, LPARAM lParam)
{
    if (m_bXY)
        return 0;
    const int x = static_cast<short>(lParam & 0xFFFF), y = static_cast<short>((lParam >> 16) & 0xFFFF);
    // The right button sets cursor 1 as the left one sets cursor 0, reading the level on the same
    // channel so that their difference has one scale.
    SetCursor(1, TimeAt(x), ValueAt(CursorChannel(), y));
    if (onCursors)
        onCursors();
    return 0;
}
