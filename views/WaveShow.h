// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform view, an oscilloscope: one audio buffer at a time as a green
// trace over a fixed amplitude grid on black, with its ruler and caption
// strip beneath it. It draws off screen in two layers of the plot's width:
// the background layer (fill, labels, grid, ticks) is drawn once when the
// window is created; the trace layer gets a fresh copy of the background and
// the trace for every buffer; painting only copies the trace layer to the
// window. The audio manager window creates it and hands it the buffers of the
// display source (DrawTrace); the spectrum view CReflect derives from it.
//
// The plot is Hp = Hb + 4 rows high while the layers hold Hb rows: copies
// between layers and to the window carry only the layers' own rows, so the
// four rows below a layer are never drawn by the view (on the screen the
// ruler shows there).
#pragma once

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/wnd/CWnd.h"
#include "views/TimeLine.h"
#include "views/WaveAllView.h"

#include <vector>

class CWaveShow : public CWnd {
  public:
    CWaveShow() = default;
    ~CWaveShow() override = default;

    // Creates the ruler and the caption as children of pParent (ids 1010 and
    // 1020, along the bottom of rect), then the view itself over rect with
    // five more rows; the view's OnCreate builds the layers. The audio
    // manager (g_pAudioManager) must exist. Returns TRUE.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID);

    // Sample-to-column mapping from the display source's format, the ruler's
    // tick value and spacing, the spectrum column values and the unit text.
    void SetScale(float fOffset, float fTickValue);
    // Draws one buffer of 16-bit samples in the display source's format as
    // the trace; byteCount is not consulted (a whole buffer is expected).
    void DrawTrace(const short* samples, int byteCount);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DoDataExchange(CDataExchange* pDX) override;
    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    CTimeLine m_wndTimeLine;
    CWaveAllView m_wndCaption;
    CDC m_dcBack;
    CBitmap m_bmpBack;
    CDC m_dcTrace;
    CBitmap m_bmpTrace;
    CPen m_penTrace;
    int m_nFrames = 0;
    int m_nPlotWidth = 0;
    float m_fFramesPerPixel = 0.0f;
    int m_nColumnStep = 1;
    float m_fBinsPerColumn = 0.0f;
    float m_fColumnWidth = 0.0f;
    int m_nChannels = 0;
    RECT m_rcPlot{0, 0, 0, 0};
    std::vector<POINT> m_tracePoints; // the trace's, layer pixels; kept to spare allocations
    // Rows [top, bottom) of the trace layer that may differ from the
    // background; all of them until the first picture.
    int m_nTraceTop = 0;
    int m_nTraceBottom = 1 << 20;

  protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    // Paints the background layer for the plot rectangle and copies it to
    // the trace layer.
    void DrawBackground(const RECT& plot);
    // The trace layer back to the background where the last picture drew,
    // and the rows the new one draws on (layer rows, cut to the plot).
    void RestoreBackground();
    void MarkTraceRows(int nTop, int nBottom);
    // Asks for the rows of the window that the last picture (rows nOldTop
    // to nOldBottom of the layer) and the new one cover to be painted.
    void InvalidateTraceRows(int nOldTop, int nOldBottom);
};
