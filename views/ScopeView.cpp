// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ScopeView.h"

#include "platform/core/NumberText.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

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
    if (!(c.fsPerDiv > 0) || !std::isfinite(c.fsPerDiv) || !std::isfinite(c.offsetDiv))
        return;
    m_channels[Trace(nChannel)] = c;
    Redraw();
}

void CScopeView::SetTimebase(double dSecondsPerDiv)
{
    if (!(dSecondsPerDiv > 0) || !std::isfinite(dSecondsPerDiv))
        return;
    m_dTimebase = dSecondsPerDiv;
    Redraw();
}

void CScopeView::SetXY(bool bXY)
{
    if (bXY != m_bXY)
        m_bGridDrawn = false; // XY has square divisions
    m_bXY = bXY;
    Redraw();
}

void CScopeView::SetTrigger(int nChannel, double dLevel, double dPosition, bool bShown)
{
    m_nTriggerChannel = nChannel & 1;
    m_dTriggerLevel = dLevel;
    m_dTriggerPosition = std::clamp(dPosition, 0.0, 1.0);
    m_bTriggerShown = bShown;
    Redraw();
}

void CScopeView::SetVoltsPerFullScale(double dLeft, double dRight)
{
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
    m_record[0] = std::move(left);
    m_record[1] = std::move(right);
    m_dFirst = dFirst;
    m_dRate = dRate;
    Redraw();
}

void CScopeView::ClearRecord()
{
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
    if (std::isfinite(m_dResidualDb))
        text.Format("残差 ×%d（%.1f dB）", m_nResidualGain, m_dResidualDb);
    else
        text.Format("残差 ×%d", m_nResidualGain);
    return text;
}

void CScopeView::SetCursor(int i, double dTime, double dLevel)
{
    m_cursorTime[i & 1] = dTime;
    m_cursorLevel[i & 1] = dLevel;
    Redraw();
}

int CScopeView::CursorChannel() const
{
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
        const double dt = m_cursorTime[1] - m_cursorTime[0];
        s = "Δt = " + CString(FormatSeconds(dt));
        if (dt != 0) {
            CString f;
            f.Format("  1/Δt = %.5g Hz", 1.0 / std::abs(dt));
            s += f;
        }
    }
    if (std::isfinite(m_cursorLevel[0]) && std::isfinite(m_cursorLevel[1])) {
        const int ch = CursorChannel();
        CString v;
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
    return rc.left + static_cast<int>(std::lround(dSeconds / (kDivisionsX * m_dTimebase) * (rc.right - rc.left - 1)));
}

double CScopeView::TimeAt(int x) const
{
    const RECT rc = PlotRect();
    return static_cast<double>(x - rc.left) / std::max<int>(1, rc.right - rc.left - 1) * kDivisionsX * m_dTimebase;
}

int CScopeView::YOf(int nChannel, double dValue) const
{
    const RECT rc = PlotRect();
    const Channel& c = m_channels[Trace(nChannel)];
    const double h = rc.bottom - rc.top - 1;
    const double y = rc.top + h / 2 - (dValue / c.fsPerDiv + c.offsetDiv) * h / kDivisionsY;
    return static_cast<int>(RoundNear(std::clamp(y, -1e6, 1e6)));
}

double CScopeView::ValueAt(int nChannel, int y) const
{
    const RECT rc = PlotRect();
    const Channel& c = m_channels[Trace(nChannel)];
    const double h = std::max(1, static_cast<int>(rc.bottom - rc.top - 1));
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
                    const double sinc = d == 0 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
                    const double hann = 0.5 + 0.5 * std::cos(std::numbers::pi * d / kTaps);
                    w[p][j + kTaps - 1] = static_cast<double>(static_cast<float>(sinc * hann));
                }
            }
        }
    };
    static const Kernel kernel;
    const long n = static_cast<long>(x.size());
    long base = static_cast<long>(std::floor(dPos));
    int phase = static_cast<int>(RoundNear((dPos - static_cast<double>(base)) * kPhases));
    if (phase == kPhases) {
        ++base;
        phase = 0;
    }
    if (phase == 0)
        return base >= 0 && base < n ? x[static_cast<size_t>(base)] : 0.0;
    const double* w = kernel.w[phase];
    double sum = 0;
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
        if (k >= 0 && k < n)
            sum += static_cast<double>(x[static_cast<size_t>(k)]) * w[j + kTaps - 1];
    }
    return sum;
}

void CScopeView::HoldRedraw(bool bHold)
{
    m_nHolds = std::max(0, m_nHolds + (bHold ? 1 : -1));
    if (!bHold && m_nHolds == 0)
        Redraw();
}

void CScopeView::Redraw()
{
    if (m_dcLayer.GetSafeHdc() == nullptr || m_nHolds > 0)
        return;
    const RECT rc = PlotRect();
    // The grid changes only with the size: drawn once into a picture of its
    // own and copied from there.
    if (!m_bGridDrawn) {
        if (m_dcGrid.GetSafeHdc() == nullptr)
            m_dcGrid.CreateCompatibleDC(nullptr);
        // The new bitmap goes in before the old one is freed.
        auto pBitmap = std::make_unique<CBitmap>();
        pBitmap->CreateCompatibleBitmap(&m_dcGrid, m_nWidth, m_nHeight);
        m_dcGrid.SelectObject(pBitmap.get());
        m_pGridBitmap = std::move(pBitmap);
        m_dcGrid.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
        DrawGrid(m_dcGrid, rc);
        m_bGridDrawn = true;
    }
    m_dcLayer.BitBlt(0, 0, m_nWidth, m_nHeight, &m_dcGrid, 0, 0, SRCCOPY);
    // One font for the view's life: its face keeps the texts it has laid out.
    if (m_font.m_hObject == nullptr)
        m_font.CreatePointFont(80, "Arial");
    CFont& font = m_font;
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    if (m_bXY) {
        DrawXY(rc);
    } else {
        for (int ch = 0; ch < 3; ++ch)
            if (m_channels[ch].shown)
                DrawTrace(rc, ch);
        DrawMarkers(rc);
        DrawCursors(rc);
    }
    m_dcLayer.SetTextColor(kTextColor);
    m_dcLayer.TextOut(rc.left, 2, m_strHeadline);
    DrawKey(rc);
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CScopeView::DrawGrid(CDC& dc, const RECT& rc)
{
    CPen grid, axis;
    grid.CreatePen(PS_DOT, 1, kGridColor);
    axis.CreatePen(PS_SOLID, 1, kAxisColor);
    CPen* pOld = dc.SelectObject(&grid);
    const int w = rc.right - rc.left - 1, h = rc.bottom - rc.top - 1;
    if (m_bXY) {
        // Divisions as wide as they are high, from the middle out, so that a
        // circle comes out round.
        const double d = static_cast<double>(h) / kDivisionsY;
        for (int i = -static_cast<int>(w / 2 / d); i <= static_cast<int>(w / 2 / d); ++i) {
            const int x = rc.left + static_cast<int>(std::lround(w / 2.0 + i * d));
            dc.SelectObject(i == 0 ? &axis : &grid);
            dc.MoveTo(x, rc.top);
            dc.LineTo(x, rc.bottom);
        }
    } else {
        for (int i = 0; i <= kDivisionsX; ++i) {
            const int x = rc.left + static_cast<int>(std::lround(static_cast<double>(i) * w / kDivisionsX));
            dc.SelectObject(i == kDivisionsX / 2 ? &axis : &grid);
            dc.MoveTo(x, rc.top);
            dc.LineTo(x, rc.bottom);
        }
    }
    for (int i = 0; i <= kDivisionsY; ++i) {
        const int y = rc.top + static_cast<int>(std::lround(static_cast<double>(i) * h / kDivisionsY));
        dc.SelectObject(i == kDivisionsY / 2 ? &axis : &grid);
        dc.MoveTo(rc.left, y);
        dc.LineTo(rc.right, y);
    }
    dc.SelectObject(pOld);
}

void CScopeView::DrawTrace(const RECT& rc, int nChannel)
{
    const std::vector<float>& x = m_record[nChannel];
    if (x.empty() || !(m_dRate > 0))
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTraceColors[nChannel]);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    const int w = rc.right - rc.left;
    const double samplesPerColumn = kDivisionsX * m_dTimebase * m_dRate / std::max(1, w - 1);
    const long n = static_cast<long>(x.size());
    if (samplesPerColumn <= 1.0) {
        DrawInterpolated(rc, nChannel, samplesPerColumn);
        m_dcLayer.SelectObject(pOld);
        return;
    }
    bool bStarted = false;
    for (int col = 0; col < w; ++col) {
        const double pos = m_dFirst + col * samplesPerColumn;
        // Many samples to a column: from the least to the greatest of them,
        // joined to the column before.
        const long k0 = std::max(0L, static_cast<long>(std::floor(pos)));
        const long k1 = std::min(n, static_cast<long>(std::floor(pos + samplesPerColumn)) + 1);
        if (k0 >= k1)
            continue;
        const auto [pLo, pHi] = std::minmax_element(x.begin() + k0, x.begin() + k1);
        const int yTop = YOf(nChannel, *pHi), yBottom = YOf(nChannel, *pLo);
        if (!bStarted)
            m_dcLayer.MoveTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k0)]));
        m_dcLayer.LineTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k0)]));
        m_dcLayer.MoveTo(rc.left + col, yTop);
        m_dcLayer.LineTo(rc.left + col, yBottom + 1);
        m_dcLayer.MoveTo(rc.left + col, YOf(nChannel, x[static_cast<size_t>(k1 - 1)]));
        bStarted = true;
    }
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawInterpolated(const RECT& rc, int nChannel, double samplesPerColumn)
{
    // Fewer samples than columns: the band-limited signal between them, one
    // point a column, each joined to the one before and drawn itself (a line
    // leaves out its last point, and the next line starts on it).
    const std::vector<float>& x = m_record[nChannel];
    const long n = static_cast<long>(x.size());
    const int w = rc.right - rc.left;
    m_points.clear();
    for (int col = 0; col < w; ++col) {
        const double pos = m_dFirst + col * samplesPerColumn;
        if (pos < 0 || pos > n - 1)
            continue;
        m_points.push_back(POINT{rc.left + col, YOf(nChannel, Interpolate(x, pos))});
    }
    if (m_points.empty())
        return;
    if (m_points.size() > 1)
        m_dcLayer.Polyline(m_points.data(), static_cast<int>(m_points.size()));
    m_dcLayer.SetPixel(m_points.back().x, m_points.back().y, kTraceColors[nChannel]);
}

void CScopeView::DrawXY(const RECT& rc)
{
    const std::vector<float>& l = m_record[0];
    const std::vector<float>& r = m_record[1];
    const size_t n = std::min(l.size(), r.size());
    if (n == 0)
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTraceColors[0]);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // Left across on divisions as wide as the vertical ones are high (the
    // grid's in XY), so that equal channels at equal scales draw a circle
    // round and a line at 45 degrees.
    const double w = rc.right - rc.left - 1;
    const double d = static_cast<double>(rc.bottom - rc.top - 1) / kDivisionsY;
    const Channel& cl = m_channels[0];
    auto xOf = [&](double v) {
        const double x = rc.left + w / 2 + (v / cl.fsPerDiv + cl.offsetDiv) * d;
        return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
    };
    m_dcLayer.MoveTo(xOf(l[0]), YOf(1, r[0]));
    for (size_t k = 1; k < n; ++k)
        m_dcLayer.LineTo(xOf(l[k]), YOf(1, r[k]));
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawKey(const RECT& rc)
{
    // Which colour is which channel, at the right above the plot; in XY the
    // left channel runs across and the right one up.
    const char* const names[2][2] = {{"左", "右"}, {"X 左", "Y 右"}};
    int x = rc.right;
    if (!m_bXY && m_channels[kResidual].shown && !m_record[kResidual].empty()) {
        const CString text = ResidualKey();
        x -= m_dcLayer.GetTextExtent(text).cx;
        m_dcLayer.SetTextColor(kTraceColors[kResidual]);
        m_dcLayer.TextOut(x, 2, text);
        x -= 10;
    }
    for (int ch = 1; ch >= 0; --ch) {
        if (!m_bXY && !m_channels[ch].shown)
            continue;
        const char* text = names[m_bXY ? 1 : 0][ch];
        x -= m_dcLayer.GetTextExtent(text).cx;
        m_dcLayer.SetTextColor(kTraceColors[m_bXY ? 0 : ch]);
        m_dcLayer.TextOut(x, 2, text);
        x -= 10;
    }
}

void CScopeView::DrawZeroMarkers(const RECT& rc)
{
    // Each shown channel's 0 V (its offset moves it): a triangle pointing
    // right in the left margin, in the channel's colour.
    for (int ch = 0; ch < 2; ++ch) {
        if (!m_channels[ch].shown)
            continue;
        const int y = YOf(ch, 0.0);
        if (y < rc.top || y >= rc.bottom)
            continue;
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, kTraceColors[ch]);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        for (int i = 0; i < 4; ++i) {
            m_dcLayer.MoveTo(rc.left - 1 - i, y - (3 - i));
            m_dcLayer.LineTo(rc.left - 1 - i, y + (3 - i) + 1);
        }
        m_dcLayer.SelectObject(pOld);
    }
}

void CScopeView::DrawMarkers(const RECT& rc)
{
    DrawZeroMarkers(rc);
    if (!m_bTriggerShown)
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kTriggerColor);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // The level: a triangle pointing left in the right margin.
    const int y =
        std::clamp(YOf(m_nTriggerChannel, m_dTriggerLevel), static_cast<int>(rc.top), static_cast<int>(rc.bottom) - 1);
    for (int i = 0; i < 5; ++i) {
        m_dcLayer.MoveTo(rc.right + 1 + i, y - i);
        m_dcLayer.LineTo(rc.right + 1 + i, y + i + 1);
    }
    // The point in time: a triangle pointing down above the plot.
    const int x = rc.left + static_cast<int>(std::lround(m_dTriggerPosition * (rc.right - rc.left - 1)));
    for (int i = 0; i < 5; ++i) {
        m_dcLayer.MoveTo(x - i, rc.top - 1 - i);
        m_dcLayer.LineTo(x + i + 1, rc.top - 1 - i);
    }
    m_dcLayer.SelectObject(pOld);
}

void CScopeView::DrawCursors(const RECT& rc)
{
    for (int i = 0; i < 2; ++i) {
        CPen pen;
        // Solid, unlike the dotted grid.
        pen.CreatePen(PS_SOLID, 1, kCursorColors[i]);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        if (std::isfinite(m_cursorTime[i])) {
            const int x = XOfTime(m_cursorTime[i]);
            if (x >= rc.left && x < rc.right) {
                m_dcLayer.MoveTo(x, rc.top);
                m_dcLayer.LineTo(x, rc.bottom);
            }
        }
        if (std::isfinite(m_cursorLevel[i])) {
            const int y = YOf(CursorChannel(), m_cursorLevel[i]);
            if (y >= rc.top && y < rc.bottom) {
                m_dcLayer.MoveTo(rc.left, y);
                m_dcLayer.LineTo(rc.right, y);
            }
        }
        m_dcLayer.SelectObject(pOld);
    }
}

LRESULT CScopeView::OnLeftDown(WPARAM /*wParam*/, LPARAM lParam)
{
    const int x = static_cast<short>(lParam & 0xFFFF), y = static_cast<short>((lParam >> 16) & 0xFFFF);
    const RECT rc = PlotRect();
    const int yTrigger = YOf(m_nTriggerChannel, m_dTriggerLevel);
    if (!m_bXY && m_bTriggerShown && x >= rc.right - kGrip && std::abs(y - yTrigger) <= kGrip) {
        m_bDraggingTrigger = true;
        return 0;
    }
    if (m_bXY)
        return 0;
    SetCursor(0, TimeAt(x), ValueAt(CursorChannel(), y));
    if (onCursors)
        onCursors();
    return 0;
}

LRESULT CScopeView::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_bDraggingTrigger)
        return 0;
    if (!(wParam & MK_LBUTTON)) {
        m_bDraggingTrigger = false;
        return 0;
    }
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    const double level = std::clamp(ValueAt(m_nTriggerChannel, y), -1.0, 1.0);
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
    SetCursor(1, TimeAt(x), ValueAt(CursorChannel(), y));
    if (onCursors)
        onCursors();
    return 0;
}
