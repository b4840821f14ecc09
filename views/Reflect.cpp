// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/Reflect.h"

#include "audio/AudioManager.h"
#include "platform/wnd/CPaintDC.h"

#include <algorithm>

const CMessageMap* CReflect::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_CREATE, &CReflect::OnCreate>(),
        MapMessage<WM_PAINT, &CReflect::OnPaint>(),
    };
    // Straight to CWnd's map: everything else gets the default handling.
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

int CReflect::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWaveShow::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}

void CReflect::OnPaint()
{
    CPaintDC dc(this);
    CWaveShow::OnPaint();
}

void CReflect::ShowSpectrum(const short* samples, int byteCount)
{
    if (samples == nullptr || !SpectrumByteCountIsValid(byteCount))
        return;
    const int peakBin = AnalyseSpectrum(samples, byteCount, m_dReal, m_dImag);
    DrawSpectrum(m_dReal, byteCount / 8, peakBin);
}

void CReflect::DrawSpectrum(const double* power, int binCount, int peakBin)
{
    if (power == nullptr || binCount < 1 || peakBin < 0 || peakBin >= binCount)
        return;
    const int hp = m_rcPlot.bottom - m_rcPlot.top;
    const int nOldTop = m_nTraceTop;
    const int nOldBottom = m_nTraceBottom;
    RestoreBackground();
    int top = hp;

    const double peak = power[peakBin];
    // A bar rises from below the layer to y; the peak's bar reaches y = 2, a
    // silent buffer (peak 0) draws none.
    auto bar = [&](int x, double v) {
        // No bin read here exceeds the peak; the clamp only keeps a caller's
        // inconsistent arguments from overflowing the row number.
        const double fraction = std::clamp(SpectrumBarFraction(v, peak), 0.0, 1.0);
        const int y = static_cast<int>((1.0 - fraction) * hp + 2.0);
        top = std::min(top, y);
        m_dcTrace.MoveTo(x, hp);
        m_dcTrace.LineTo(x, y);
    };
    // The largest of v and the bin's power; bins past the spectrum's end
    // count as absent.
    auto take = [&](double v, int k) { return k < binCount && power[k] > v ? power[k] : v; };

    const int nBinsPerColumn = static_cast<int>(m_fBinsPerColumn);
    // Column 0: the DC bin only counts while it is weaker than the peak.
    double v = peak > power[0] ? power[0] : 0.0;
    const int nFirst = nBinsPerColumn / 2;
    for (int k = 1; k <= nFirst; ++k)
        v = take(v, k);
    int q = 1 + nFirst;
    bar(0, v);

    for (int c = 1; c <= 98; ++c) {
        v = 0.0;
        for (int j = 0; j < nBinsPerColumn; ++j)
            v = take(v, q++);
        // One more bin whenever the cursor has fallen behind the columns'
        // fractional share.
        if (q < static_cast<int>((c + 1.5) * m_fBinsPerColumn))
            v = take(v, q++);
        bar(static_cast<int>(static_cast<float>(c) * m_fColumnWidth), v);
    }
    // The last bar, at the plot's right edge, takes every remaining bin;
    // column 99 stays empty.
    v = 0.0;
    for (int k = q; k < binCount; ++k)
        v = take(v, k);
    bar(static_cast<int>(m_fColumnWidth * 100.0f), v);
    // The bars reach from the bottom up to their tops (the pen a row higher).
    MarkTraceRows(top - 2, hp);
    InvalidateTraceRows(nOldTop, nOldBottom);

    uint32_t rate = 0;
    if (g_pAudioManager != nullptr)
        rate = g_pAudioManager->ShownFormat().nSamplesPerSec;
    m_wndCaption.SetReadout(FormatSpectrumReadout(power, binCount, peakBin, rate));
}
