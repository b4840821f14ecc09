// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the oscilloscope window: a grid of 10 by 8 divisions, the
// traces of the shown channels over one sweep (or left against right in XY
// mode) and, when the window gives one, the residual of the measured channel
// (its fundamental taken out) as a third trace at its own gain, the trigger's level and point as markers, and two pairs
// of cursors (time and level). CScopeWnd creates it and hands it each sweep (ShowRecord); it draws off screen on a
// layer of its client area's size and painting copies the layer.
//
// Coordinates are pixels of the layer (= the client area). The plot is
// PlotRect(); within it a time t (seconds from the sweep's start) and a
// value v (fraction of full scale) of a channel with scale s (full scale per
// division) and offset o (divisions) are at
//   x = left + t / (10 * timebase) * (width - 1)
//   y = middle - (v / s + o) * (height - 1) / 8,  middle = top + (height - 1) / 2
// each rounded to the nearest pixel. Between samples the trace follows the
// band-limited signal (windowed sinc), so a fast timebase shows a sine, not
// straight lines between a few samples; where a column holds many samples
// it spans their least to their greatest.
//
// The mouse: the left button on the trigger marker (right edge, at its
// level) drags the level; elsewhere it puts cursor 1 of both pairs where it
// is, the right button cursor 2.
#pragma once

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "views/LayerView.h"

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class CScopeView : public CLayerView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kGridColor = RGB(60, 60, 60);
    static constexpr COLORREF kAxisColor = RGB(110, 110, 110);
    // The left, the right channel and the residual (kResidual).
    static constexpr COLORREF kTraceColors[3] = {RGB(240, 220, 40), RGB(40, 200, 240), RGB(255, 96, 96)};
    static constexpr int kResidual = 2;
    static constexpr COLORREF kTriggerColor = RGB(255, 120, 0);
    static constexpr COLORREF kCursorColors[2] = {RGB(255, 80, 200), RGB(120, 255, 120)};
    static constexpr COLORREF kTextColor = RGB(220, 220, 220);
    static constexpr int kDivisionsX = 10;
    static constexpr int kDivisionsY = 8;
    // Margins of the plot in the client area, pixels.
    static constexpr int kLeftMargin = 8;
    static constexpr int kTopMargin = 18;
    static constexpr int kRightMargin = 12;
    static constexpr int kBottomMargin = 8;

    struct Channel {
        bool shown = true;
        double fsPerDiv = 0.25; // full scale per division
        double offsetDiv = 0;   // divisions above the middle line
    };

    // nChannel 0 or 1, or kResidual for the residual's trace (its scale the
    // measured channel's over the residual's gain).
    void SetChannel(int nChannel, const Channel& c);
    const Channel& GetChannel(int nChannel) const { return m_channels[Trace(nChannel)]; }
    void SetTimebase(double dSecondsPerDiv);
    double Timebase() const { return m_dTimebase; }
    void SetXY(bool bXY);
    // The trigger: its channel, level (full scale) and where in the sweep
    // it falls (0 left edge .. 1 right edge); bShown false hides the
    // markers (a free-running sweep).
    void SetTrigger(int nChannel, double dLevel, double dPosition, bool bShown);
    // What volts a full-scale value is at each channel (0: not calibrated,
    // levels read in fractions of full scale, "FS").
    void SetVoltsPerFullScale(double dLeft, double dRight);
    // The text over the plot (settings and state).
    void SetHeadline(const CString& s);
    const CString& Headline() const { return m_strHeadline; }

    // One sweep: the samples of both channels (either may be empty when
    // hidden), sample k at time (k - dFirst) / dRate from the sweep's start;
    // a few samples before and after the sweep let the trace be
    // interpolated up to its edges.
    void ShowRecord(std::vector<float> left, std::vector<float> right, double dFirst, double dRate);
    void ClearRecord();
    // The residual of the record just shown, sample for sample, with its
    // gain and its RMS in dB relative to the fundamental (NaN: not known)
    // for the key; empty for none.
    void ShowResidual(std::vector<float> residual, int nGain, double dLevelDb);
    const std::vector<float>& Residual() const { return m_record[kResidual]; }
    // "残差 ×100（-62.3 dB）": the residual's key over the plot.
    CString ResidualKey() const;

    // Cursor i (0 or 1) of each pair: a time from the sweep's start
    // (seconds) and a level of the first shown channel (full scale); NaN
    // for none.
    void SetCursor(int i, double dTime, double dLevel);
    double CursorTime(int i) const { return m_cursorTime[i & 1]; }
    double CursorLevel(int i) const { return m_cursorLevel[i & 1]; }
    // "Δt = …  1/Δt = …  ΔV = …" for the cursors set, else empty.
    CString CursorText() const;

    // Called when the user has dragged the trigger level (full scale) or
    // moved a cursor.
    std::function<void(double)> onTriggerLevel;
    std::function<void()> onCursors;

    // Draws the whole picture on the layer and asks for a repaint; between
    // HoldRedraw(true) and HoldRedraw(false) the setters above only take
    // their values, and the last release draws once (holds nest).
    void Redraw() override;
    void HoldRedraw(bool bHold);
    RECT PlotRect() const;
    int XOfTime(double dSeconds) const;
    int YOf(int nChannel, double dValue) const;
    double TimeAt(int x) const;
    double ValueAt(int nChannel, int y) const;
    // Volts (or full scale, uncalibrated) of a channel's value, and the unit.
    double InUnit(int nChannel, double dValue) const;
    const char* Unit(int nChannel) const;
    // The channel the level cursors read: the left one unless it is hidden.
    int CursorChannel() const;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void OnLayerMade() override;
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLeftDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLeftUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnRightDown(WPARAM wParam, LPARAM lParam);

  private:
    void DrawGrid(CDC& dc, const RECT& rc);
    void DrawTrace(const RECT& rc, int nChannel);
    // The trace where a column holds at most one sample.
    void DrawInterpolated(const RECT& rc, int nChannel, double samplesPerColumn);
    void DrawXY(const RECT& rc);
    void DrawMarkers(const RECT& rc);
    // The channels' names in their colours, above the plot at the right.
    void DrawKey(const RECT& rc);
    // Each shown channel's 0 V in the left margin.
    void DrawZeroMarkers(const RECT& rc);
    void DrawCursors(const RECT& rc);
    // The band-limited value of a record at a fractional sample position.
    static double Interpolate(const std::vector<float>& x, double dPos);
    static int Trace(int nChannel) { return nChannel == kResidual ? kResidual : (nChannel & 1); }
    CFont m_font;
    // The grid at the layer's size; made again when the size changes.
    CDC m_dcGrid;
    std::unique_ptr<CBitmap> m_pGridBitmap;
    bool m_bGridDrawn = false;
    Channel m_channels[3];
    int m_nResidualGain = 1;
    double m_dResidualDb = std::numeric_limits<double>::quiet_NaN();
    double m_dTimebase = 1e-3;
    bool m_bXY = false;
    int m_nTriggerChannel = 0;
    double m_dTriggerLevel = 0;
    double m_dTriggerPosition = 0.5;
    bool m_bTriggerShown = true;
    double m_voltsPerFs[2] = {0, 0};
    CString m_strHeadline;
    std::vector<float> m_record[3];
    double m_dFirst = 0;
    double m_dRate = 0;
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double m_cursorTime[2] = {kNone, kNone};
    double m_cursorLevel[2] = {kNone, kNone};
    bool m_bDraggingTrigger = false;
    int m_nHolds = 0;
    std::vector<POINT> m_points; // the trace's, layer pixels; kept to spare allocations
};
