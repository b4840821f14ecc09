// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the spectrum analyser window: the levels of a dB spectrum
// on a fixed, adjustable dB scale (top level and range, in dBFS or, once the
// input is calibrated, dBV), over a linear or logarithmic frequency axis with
// its grid and labels; the trace, the held peaks, a marker on the strongest
// peak with its frequency and level, and a cursor that reads frequency and
// level where the mouse is. As a waterfall (spectrogram) it shows each new
// spectrum as the plot's top row instead, its levels as colours from cold
// (the scale's bottom) to hot (its top), older rows moving down one each,
// with a time axis and a colour bar (CWaterfall). CSpectrumWnd creates it
// and hands it each new spectrum (ShowSpectrum); it draws off screen on a
// layer of its client area's size and painting copies the layer.
//
// Coordinates are pixels of the layer (= the client area). The plot is the
// rectangle PlotRect(); within it
//   linear axis: x = left + (f - fLow) / (fHigh - fLow) * (width - 1)
//   log axis:    x = left + log10(f / fLow) / log10(fHigh / fLow) * (width - 1)
//   level:       y = top + (topDb - level) / rangeDb * (height - 1)
// each rounded to the nearest pixel; levels beyond the scale are drawn at
// its edge. Levels below the spectrum's floor (SetFloor) are drawn, coloured
// and read as the floor, the read-outs marked "<". The frequency labels'
// unit, "Hz", stands left of them; the levels' unit above the level labels.
// The waterfall's plot leaves CWaterfall::kBelowPlot pixels under it for its
// colour bar; its time axis takes the level labels' place.
#pragma once

#include "analysis/DbSpectrum.h"
#include "analysis/MicCalibration.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "views/PlotView.h"
#include "views/Waterfall.h"

#include <memory>
#include <vector>

class CDbSpectrumView : public CPlotView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(70, 70, 70);
    static constexpr COLORREF kMinorGridColor = RGB(38, 38, 38);
    static constexpr COLORREF kTraceColor = RGB(75, 230, 20);
    static constexpr COLORREF kHeldColor = RGB(230, 160, 20);
    static constexpr COLORREF kMarkerColor = RGB(255, 60, 60);
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    // Margins of the plot in the client area, pixels.
    static constexpr int kLeftMargin = 52;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 10;
    static constexpr int kBottomMargin = 18;

    CDbSpectrumView();
    ~CDbSpectrumView() override = default;

    // The dB scale: the level at the top of the plot and the range down to
    // its bottom, in the unit shown ("dBFS" or "dBV"). dUnitOffsetDb is
    // added to every dBFS level to give that unit (dBV: 20 log10 of the
    // input's Vrms at full scale). Grid lines every 10 dB (20 dB over ranges
    // above 120 dB), counted from the top.
    void SetScale(double dTopDb, double dRangeDb, const char* pszUnit = "dBFS", double dUnitOffsetDb = 0.0);
    // The frequency axis: logarithmic or linear, from dLowHz to dHighHz.
    // A log axis starts at 10 Hz at the lowest (below that it would need
    // DC, which no logarithm shows).
    void SetAxis(bool bLog, double dLowHz, double dHighHz);
    // The lowest level the spectrum states, dBFS (DbSpectrum::FloorDbfs of
    // the input's bits; 16 bits until set).
    void SetFloor(double dFloorDbfs);
    // Copies the spectrum's powers, held peaks and strongest peak and draws
    // them. Only what is shown becomes a level: the highest power of each
    // column, and the bin the cursor reads. dEndSeconds: the signal time the
    // spectrum's samples end at, seconds from any start, for the waterfall's
    // time axis; without it, each spectrum counts as one transform's length
    // after the one before (transforms end to end).
    void ShowSpectrum(const DbSpectrum& spectrum, double dEndSeconds);
    void ShowSpectrum(const DbSpectrum& spectrum);
    // The cursor (SetCursor) reads the spectrum's level at the bin nearest
    // to its frequency.
    // The waterfall instead of the trace (the history starts empty).
    // The measurement microphone's calibration, taken off the spectra shown
    // from the next one on (their trace, peak and cursor); an empty one
    // takes nothing off.
    void SetMicrophone(const MicCalibration& mic);
    void SetWaterfall(bool bWaterfall);
    bool Waterfall() const { return m_bWaterfall; }
    // Forgets the waterfall's rows: after a break in the signal, whose rows
    // on either side would read a wrong time between them.
    void RestartWaterfall();
    // The waterfall's rows and their times.
    const CWaterfall& WaterfallRows() const { return m_waterfall; }
    // The colour of a level (dBFS) on the waterfall at the present scale.
    COLORREF LevelColor(double dDbfs) const;
    // Draws the whole picture on the layer and asks for a repaint.
    void Redraw() override;

    // The frequency at a column of the plot (the mapping above, inverted).
    double FrequencyAt(int x) const;
    // The spectrum's level at the bin nearest to a frequency, in the unit
    // shown, the floor for a bin below it; NaN without a spectrum.
    double LevelAt(double dHz) const;
    // Whether that bin is below the floor (LevelAt then gives the floor).
    bool BelowFloorAt(double dHz) const;

    // What the read-outs above the plot show now.
    const CString& PeakText() const { return m_strPeak; }
    const CString& CursorText() const { return m_strCursor; }

    double TopDb() const { return m_dTopDb; }
    double RangeDb() const { return m_dRangeDb; }
    bool LogAxis() const { return m_bLog; }

  protected:
    void OnLayerMade() override;

  private:
    // The grid and its labels into their own picture.
    void DrawGridPicture(const RECT& rc);
    void DrawGrid(CDC& dc, const RECT& rc);
    // powers: one a bin, as DbSpectrum::Power() (10^(dBFS / 10)).
    void DrawTrace(const RECT& rc, const std::vector<double>& powers, COLORREF color);
    // The strongest peak's marker and read-out; the cursor's line and read-out.
    void DrawPeak(const RECT& rc);
    void DrawCursorLine(const RECT& rc);
    // The highest power of the bins in each plot column, -1 where none
    // falls; powers: one a bin, as DbSpectrum::Power().
    const std::vector<double>& ColumnPowers(const RECT& rc, const std::vector<double>& powers);
    // The layer column of each bin (XOf of its frequency).
    const std::vector<int>& BinColumns(const RECT& rc, size_t nBins);
    int XOf(const RECT& rc, double dHz) const;
    // The new spectrum as the waterfall's top row, the older rows one lower.
    void PushWaterfallRow(double dEndSeconds);
    void ClearWaterfall();
    int YOf(const RECT& rc, double dDb) const;
    // A bin's power as dBFS, the floor for one below it (silence too).
    double FlooredDb(double dPower) const { return dPower < m_dFloorPower ? m_dFloorDb : DbSpectrum::ToDb(dPower); }
    // The power of the bin nearest to a frequency; NaN without one.
    double PowerAt(double dHz) const;
    // A level (dBFS) in the unit shown, or "<" and the floor's for one below it.
    CString LevelText(double dDbfs, const char* pszFormat) const;
    CFont m_font;
    double m_dTopDb = 0;
    double m_dRangeDb = 120;
    double m_dUnitOffsetDb = 0;
    double m_dFloorDb = 0;    // dBFS
    double m_dFloorPower = 0; // the same as a power, 10^(dBFS / 10)
    CString m_strUnit = "dBFS";
    bool m_bLog = false;
    double m_dLowHz = 0;
    double m_dHighHz = 24000;
    std::vector<double> m_power; // per bin, as DbSpectrum::Power()
    std::vector<double> m_held;  // per bin, as HeldPower(); empty without peak hold
    double m_dBinHz = 0;
    DbSpectrum::Peak m_peak;
    MicCalibration m_mic;
    bool m_bWaterfall = false;
    // The grid and its labels, drawn when the size, scale or axis change.
    CDC m_dcGrid;
    std::unique_ptr<CBitmap> m_pGridBitmap;
    int m_nGridWidth = 0;
    int m_nGridHeight = 0;
    bool m_bGridDrawn = false;
    CWaterfall m_waterfall;
    std::vector<COLORREF> m_rowColors; // the newest row's, one a plot column
    double m_dSeconds = 0;             // the newest spectrum's end, s of signal
    CString m_strPeak;
    CString m_strCursor;
    // Bin columns for the plot and axis they were worked out for.
    struct BinColumnsKey {
        RECT rc{0, 0, 0, 0};
        bool bLog = false;
        double dLowHz = -1;
        double dHighHz = -1;
        double dBinHz = -1;
    };
    BinColumnsKey m_binColumnsKey;
    std::vector<int> m_binColumns;      // layer pixels, one a bin
    std::vector<POINT> m_tracePoints;   // layer pixels; kept to spare allocations
    std::vector<double> m_columnPowers; // one a plot column, as ColumnPowers()
};
