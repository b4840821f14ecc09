// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DbSpectrumView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The lowest frequency a log axis shows.
constexpr double kLogFloorHz = 10.0;

// A step of 1, 2 or 5 times a power of ten that puts about nLines lines
// over the span.
double NiceStep(double dSpan, int nLines)
{
    const double dRaw = dSpan / std::max(1, nLines);
    const double dPow = std::pow(10.0, std::floor(std::log10(dRaw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * dPow >= dRaw)
            return m * dPow;
    return 10.0 * dPow;
}

} // namespace

CDbSpectrumView::CDbSpectrumView() : CPlotView({kLeftMargin, kTopMargin, kRightMargin, kBottomMargin})
{
    // The window's input is 16-bit until a caller says otherwise.
    SetFloor(DbSpectrum::FloorDbfs(16));
}

void CDbSpectrumView::SetFloor(double dFloorDbfs)
{
    if (!std::isfinite(dFloorDbfs))
        return;
    m_dFloorDb = dFloorDbfs;
    m_dFloorPower = std::pow(10.0, dFloorDbfs / 10.0);
    Redraw();
}

void CDbSpectrumView::OnLayerMade()
{
    m_bGridDrawn = false;
    ClearWaterfall();
}

void CDbSpectrumView::SetScale(double dTopDb, double dRangeDb, const char* pszUnit, double dUnitOffsetDb)
{
    if (!std::isfinite(dTopDb) || !(dRangeDb >= 10) || !std::isfinite(dRangeDb) || !std::isfinite(dUnitOffsetDb))
        return;
    m_dTopDb = dTopDb;
    m_dRangeDb = dRangeDb;
    m_strUnit = pszUnit != nullptr ? pszUnit : "dBFS";
    m_dUnitOffsetDb = dUnitOffsetDb;
    m_bGridDrawn = false;
    Redraw();
}

void CDbSpectrumView::SetAxis(bool bLog, double dLowHz, double dHighHz)
{
    if (bLog)
        dLowHz = std::max(dLowHz, kLogFloorHz);
    if (!(dLowHz >= 0) || !(dHighHz > dLowHz) || !std::isfinite(dHighHz))
        return;
    const bool bChanged = bLog != m_bLog || dLowHz != m_dLowHz || dHighHz != m_dHighHz;
    m_bLog = bLog;
    m_dLowHz = dLowHz;
    m_dHighHz = dHighHz;
    // Columns that meant other frequencies: the waterfall starts again.
    if (bChanged) {
        ClearWaterfall();
        m_bGridDrawn = false;
    }
    Redraw();
}

void CDbSpectrumView::ShowSpectrum(const DbSpectrum& spectrum)
{
    const double dRate = spectrum.SampleRate();
    ShowSpectrum(spectrum, m_dSeconds + (dRate > 0 ? spectrum.GetSettings().size / dRate : 0.0));
}

void CDbSpectrumView::ShowSpectrum(const DbSpectrum& spectrum, double dEndSeconds)
{
    // Powers, not levels: a picture needs a logarithm a column, not a bin.
    m_power = spectrum.Power();
    if (spectrum.GetSettings().peakHold)
        m_held = spectrum.HeldPower();
    else
        m_held.clear();
    m_dBinHz = spectrum.BinHz();
    m_peak = spectrum.StrongestPeak();
    // The microphone's deviation comes off what is drawn and read, the
    // analysis' own powers stay as measured.
    if (!m_mic.Empty()) {
        m_mic.ApplyToPower(m_power, m_dBinHz);
        m_mic.ApplyToPower(m_held, m_dBinHz);
        if (m_peak.found)
            m_peak.dbfs -= m_mic.CorrectionDb(m_peak.frequencyHz);
    }
    if (std::isfinite(dEndSeconds))
        m_dSeconds = dEndSeconds;
    if (m_bWaterfall)
        PushWaterfallRow(m_dSeconds);
    Redraw();
}

void CDbSpectrumView::SetMicrophone(const MicCalibration& mic)
{
    m_mic = mic;
}

void CDbSpectrumView::SetWaterfall(bool bWaterfall)
{
    if (bWaterfall == m_bWaterfall)
        return;
    m_bWaterfall = bWaterfall;
    // The waterfall's colour bar goes under its frequency labels.
    SetMargins({kLeftMargin, kTopMargin, kRightMargin, bWaterfall ? CWaterfall::kBelowPlot : kBottomMargin});
    m_bGridDrawn = false;
    ClearWaterfall();
    Redraw();
}

void CDbSpectrumView::RestartWaterfall()
{
    ClearWaterfall();
    Redraw();
}

void CDbSpectrumView::ClearWaterfall()
{
    if (!m_bWaterfall)
        return;
    const RECT rc = PlotRect();
    m_waterfall.Clear(rc.right - rc.left, rc.bottom - rc.top, kBackColor);
}

COLORREF CDbSpectrumView::LevelColor(double dDbfs) const
{
    return CWaterfall::ColorAt((dDbfs + m_dUnitOffsetDb - (m_dTopDb - m_dRangeDb)) / m_dRangeDb);
}

void CDbSpectrumView::PushWaterfallRow(double dEndSeconds)
{
    if (m_power.empty() || !(m_dBinHz > 0))
        return;
    const RECT rc = PlotRect();
    // Each column shows its highest bin, as the trace; a column no bin
    // falls into (a log axis' low end) takes the nearest bin's level.
    const std::vector<double>& column = ColumnPowers(rc, m_power);
    m_rowColors.resize(column.size());
    for (size_t x = 0; x < column.size(); ++x) {
        double p = column[x];
        if (!(p > 0)) { // no bin, or only silent ones
            const double dHz = FrequencyAt(rc.left + static_cast<int>(x));
            const auto k = static_cast<size_t>(
                std::clamp<long>(std::lround(dHz / m_dBinHz), 0, static_cast<long>(m_power.size()) - 1));
            p = m_power[k];
        }
        m_rowColors[x] = LevelColor(FlooredDb(p));
    }
    m_waterfall.PushRow(m_rowColors, dEndSeconds);
}

int CDbSpectrumView::XOf(const RECT& rc, double dHz) const
{
    const double w = rc.right - rc.left - 1;
    double t = 0;
    if (m_bLog)
        t = dHz > 0 ? std::log10(dHz / m_dLowHz) / std::log10(m_dHighHz / m_dLowHz) : -1.0;
    else
        t = (dHz - m_dLowHz) / (m_dHighHz - m_dLowHz);
    return rc.left + static_cast<int>(std::lround(std::clamp(t, -1.0, 2.0) * w));
}

int CDbSpectrumView::YOf(const RECT& rc, double dDb) const
{
    const double h = rc.bottom - rc.top - 1;
    double t = std::isnan(dDb) ? 1.0 : (m_dTopDb - dDb) / m_dRangeDb;
    t = std::clamp(t, 0.0, 1.0); // -inf (silence) sits on the bottom line
    return rc.top + static_cast<int>(std::lround(t * h));
}

double CDbSpectrumView::FrequencyAt(int x) const
{
    const RECT rc = PlotRect();
    const double t = static_cast<double>(x - rc.left) / (rc.right - rc.left - 1);
    if (m_bLog)
        return m_dLowHz * std::pow(m_dHighHz / m_dLowHz, t);
    return m_dLowHz + t * (m_dHighHz - m_dLowHz);
}

double CDbSpectrumView::PowerAt(double dHz) const
{
    if (m_power.empty() || !(m_dBinHz > 0))
        return std::numeric_limits<double>::quiet_NaN();
    const long k = std::lround(dHz / m_dBinHz);
    if (k < 0 || k >= static_cast<long>(m_power.size()))
        return std::numeric_limits<double>::quiet_NaN();
    return m_power[static_cast<size_t>(k)];
}

double CDbSpectrumView::LevelAt(double dHz) const
{
    const double dPower = PowerAt(dHz);
    return std::isnan(dPower) ? dPower : FlooredDb(dPower) + m_dUnitOffsetDb;
}

bool CDbSpectrumView::BelowFloorAt(double dHz) const
{
    return PowerAt(dHz) < m_dFloorPower;
}

CString CDbSpectrumView::LevelText(double dDbfs, const char* pszFormat) const
{
    CString text;
    if (!(dDbfs >= m_dFloorDb))
        text.Format("<%.1f %s", m_dFloorDb + m_dUnitOffsetDb, m_strUnit.GetString());
    else
        text.Format(pszFormat, dDbfs + m_dUnitOffsetDb, m_strUnit.GetString());
    return text;
}

void CDbSpectrumView::Redraw()
{
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    const RECT rc = PlotRect();
    // One font for the view's life: its face keeps the texts it has laid out.
    if (m_font.m_hObject == nullptr)
        m_font.CreatePointFont(80, "Arial");
    if (!m_bGridDrawn)
        DrawGridPicture(rc);
    m_dcLayer.BitBlt(0, 0, m_nWidth, m_nHeight, &m_dcGrid, 0, 0, SRCCOPY);
    CFont* pOldFont = m_dcLayer.SelectObject(&m_font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    m_dcLayer.SetTextColor(kTextColor);
    if (m_bWaterfall) {
        m_waterfall.Draw(m_dcLayer, rc);
        // Its labels follow the rows' times, which move with every row.
        m_waterfall.DrawTimeAxis(m_dcLayer, rc, kTextColor, kGridColor);
    } else {
        if (!m_held.empty())
            DrawTrace(rc, m_held, kHeldColor);
        DrawTrace(rc, m_power, kTraceColor);
    }
    DrawPeak(rc);
    DrawCursorLine(rc);
    m_dcLayer.SelectObject(pOldFont);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CDbSpectrumView::DrawGridPicture(const RECT& rc)
{
    // The grid and its labels change only with the size, the scale and the
    // axis: drawn once into a picture of their own and copied from there.
    if (m_dcGrid.GetSafeHdc() == nullptr)
        m_dcGrid.CreateCompatibleDC(nullptr);
    if (!m_pGridBitmap || m_nGridWidth != m_nWidth || m_nGridHeight != m_nHeight) {
        auto pBitmap = std::make_unique<CBitmap>();
        pBitmap->CreateCompatibleBitmap(&m_dcGrid, m_nWidth, m_nHeight);
        m_dcGrid.SelectObject(pBitmap.get());
        m_pGridBitmap = std::move(pBitmap);
        m_nGridWidth = m_nWidth;
        m_nGridHeight = m_nHeight;
    }
    m_dcGrid.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    CFont* pOld = m_dcGrid.SelectObject(&m_font);
    m_dcGrid.SetBkMode(TRANSPARENT);
    m_dcGrid.SetTextColor(kTextColor);
    DrawGrid(m_dcGrid, rc);
    m_dcGrid.SelectObject(pOld);
    m_bGridDrawn = true;
}

void CDbSpectrumView::DrawPeak(const RECT& rc)
{
    // The strongest peak: a marker above it and its read-out.
    m_strPeak.Empty();
    if (!m_peak.found || m_power.empty())
        return;
    const double dLevel = std::max(m_peak.dbfs, m_dFloorDb) + m_dUnitOffsetDb;
    const int x = XOf(rc, m_peak.frequencyHz);
    const int y = YOf(rc, dLevel);
    if (x >= rc.left && x < rc.right && !m_bWaterfall) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, kMarkerColor);
        CPen* pOld = m_dcLayer.SelectObject(&pen);
        // A small downward triangle whose tip is 2 pixels above the peak.
        for (int i = 0; i < 5; ++i) {
            m_dcLayer.MoveTo(x - i, y - 2 - i);
            m_dcLayer.LineTo(x + i + 1, y - 2 - i);
        }
        m_dcLayer.SelectObject(pOld);
    }
    m_strPeak.Format("峰值 %.2f Hz  ", m_peak.frequencyHz);
    m_strPeak += LevelText(m_peak.dbfs, "%.2f %s");
    m_dcLayer.SetTextColor(kMarkerColor);
    m_dcLayer.TextOut(rc.left, 2, m_strPeak);
}

void CDbSpectrumView::DrawCursorLine(const RECT& rc)
{
    m_strCursor.Empty();
    if (!DrawCursorColumn(m_dcLayer, rc))
        return;
    const double dHz = FrequencyAt(m_nCursorX);
    m_strCursor.Format("光标 %.1f Hz", dHz);
    const double dPower = PowerAt(dHz);
    if (!std::isnan(dPower))
        m_strCursor += "  " + LevelText(DbSpectrum::ToDb(dPower), "%.2f %s");
    m_dcLayer.SetTextColor(kCursorColor);
    const SIZE size = m_dcLayer.GetTextExtent(m_strCursor);
    m_dcLayer.TextOut(std::max<int>(rc.left, rc.right - size.cx), 2, m_strCursor);
}

const std::vector<int>& CDbSpectrumView::BinColumns(const RECT& rc, size_t nBins)
{
    // Worked out again only when the plot, the axis, the bins' spacing or
    // their number change (a log axis takes a logarithm a bin).
    if (m_binColumnsKey.rc.left != rc.left || m_binColumnsKey.rc.right != rc.right || m_binColumnsKey.bLog != m_bLog ||
        m_binColumnsKey.dLowHz != m_dLowHz || m_binColumnsKey.dHighHz != m_dHighHz ||
        m_binColumnsKey.dBinHz != m_dBinHz || m_binColumns.size() != nBins) {
        m_binColumns.resize(nBins);
        for (size_t k = 0; k < nBins; ++k)
            m_binColumns[k] = XOf(rc, static_cast<double>(k) * m_dBinHz);
        m_binColumnsKey = BinColumnsKey{rc, m_bLog, m_dLowHz, m_dHighHz, m_dBinHz};
    }
    return m_binColumns;
}

void CDbSpectrumView::DrawGrid(CDC& dc, const RECT& rc)
{
    CPen penGrid;
    penGrid.CreatePen(PS_SOLID, 1, kGridColor);
    CPen penMinor;
    penMinor.CreatePen(PS_SOLID, 1, kMinorGridColor);
    CPen* pOld = dc.SelectObject(&penMinor);

    // Frequency lines: decades with 2..9 between them on a log axis, round
    // steps on a linear one.
    std::vector<double> major;
    if (m_bLog) {
        for (double d = std::pow(10.0, std::floor(std::log10(m_dLowHz))); d <= m_dHighHz; d *= 10.0) {
            for (int m = 2; m <= 9; ++m) {
                const double f = d * m;
                if (f > m_dLowHz && f < m_dHighHz) {
                    const int x = XOf(rc, f);
                    dc.MoveTo(x, rc.top);
                    dc.LineTo(x, rc.bottom);
                }
            }
            if (d >= m_dLowHz)
                major.push_back(d);
        }
    } else {
        const double dStep = NiceStep(m_dHighHz - m_dLowHz, 10);
        for (double f = std::ceil(m_dLowHz / dStep) * dStep; f <= m_dHighHz + 1e-9; f += dStep)
            major.push_back(f);
    }
    dc.SelectObject(&penGrid);
    for (double f : major)
        DrawFrequencyLine(dc, rc, XOf(rc, f), f);

    // The frequencies' unit at the head of their labels' row.
    dc.TextOut(2, rc.bottom + 3, "Hz");

    // Level lines from the top down with their unit above them; a
    // waterfall's rows are times, not levels, its levels are colours.
    if (m_bWaterfall) {
        const auto colorOf = [this](double dShown) { return LevelColor(dShown - m_dUnitOffsetDb); };
        CWaterfall::DrawColorBar(dc, rc, m_nWidth, m_dTopDb, m_dRangeDb, m_strUnit, colorOf, kTextColor);
    } else {
        DrawLevelLines(dc, rc, m_dTopDb, m_dRangeDb, [&](double d) { return YOf(rc, d); });
        dc.TextOut(2, 2, m_strUnit);
    }
    dc.SelectObject(pOld);
}

void CDbSpectrumView::DrawTrace(const RECT& rc, const std::vector<double>& powers, COLORREF color)
{
    if (powers.size() < 2 || !(m_dBinHz > 0))
        return;
    // Columns no bin falls into are joined by the line between their
    // neighbours.
    const std::vector<double>& column = ColumnPowers(rc, powers);
    m_tracePoints.clear();
    for (size_t x = 0; x < column.size(); ++x)
        if (column[x] >= 0)
            m_tracePoints.push_back(
                POINT{rc.left + static_cast<int>(x), YOf(rc, FlooredDb(column[x]) + m_dUnitOffsetDb)});
    if (m_tracePoints.empty())
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, color);
    CPen* pOld = m_dcLayer.SelectObject(&pen);
    // Lines leave out their last pixel: the first point is put in, and the
    // last one when the spectrum's last column lies on the plot.
    m_dcLayer.SetPixel(m_tracePoints.front().x, m_tracePoints.front().y, color);
    if (m_tracePoints.size() > 1)
        m_dcLayer.Polyline(m_tracePoints.data(), static_cast<int>(m_tracePoints.size()));
    const int nLast = BinColumns(rc, powers.size()).back();
    if (nLast >= rc.left && nLast < rc.right)
        m_dcLayer.SetPixel(m_tracePoints.back().x, m_tracePoints.back().y, color);
    m_dcLayer.SelectObject(pOld);
}

const std::vector<double>& CDbSpectrumView::ColumnPowers(const RECT& rc, const std::vector<double>& powers)
{
    // The highest bin whose frequency rounds into a column, so that a narrow
    // peak keeps its height however many bins share a column. The highest
    // power gives the highest level: one logarithm a column, not a bin.
    const int w = rc.right - rc.left;
    m_columnPowers.assign(static_cast<size_t>(w), -1.0);
    const std::vector<int>& columns = BinColumns(rc, powers.size());
    for (size_t k = m_bLog ? 1 : 0; k < powers.size(); ++k) {
        const int x = columns[k] - rc.left;
        if (x >= 0 && x < w)
            m_columnPowers[static_cast<size_t>(x)] = std::max(m_columnPowers[static_cast<size_t>(x)], powers[k]);
    }
    return m_columnPowers;
}
