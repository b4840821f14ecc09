// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WaveShow.h"

#include "audio/AudioManager.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kTraceColor = RGB(75, 230, 20);
constexpr COLORREF kGridColor = RGB(100, 100, 100);
constexpr COLORREF kTickColor = RGB(220, 220, 220);

// The format whose buffers the views are shown: capture or playback.
const WAVEFORMATEX* DisplayFormat()
{
    // Null is a normal answer here; SetScale, which asks on each call, then takes its fallback
    // values.
    if (g_pAudioManager == nullptr)
        return nullptr;
    return &g_pAudioManager->ShownFormat();
}

} // namespace

// The ruler and the caption come first: creating the view runs OnCreate before CreateEx returns,
// and that measures both strips to size the layers and calls SetScale, which writes to them.
BOOL CWaveShow::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID)
{
    m_wndTimeLine.Create(WS_CHILD | WS_VISIBLE, RECT{rect.left - 1, rect.bottom - 40, rect.right + 2, rect.bottom - 20},
                         pParent, 1010);
    m_wndCaption.Create(WS_CHILD | WS_VISIBLE, RECT{rect.left, rect.bottom - 18, rect.right, rect.bottom}, pParent,
                        1020);
    static LPCTSTR s_lpszClass = nullptr;
    // Registered at the first call and kept for later views. The class has no background brush, so
    // the erase that InvalidateRect asks for paints nothing ahead of OnPaint's copy.
    if (s_lpszClass == nullptr)
        s_lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    CreateEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, s_lpszClass, nullptr, dwStyle, rect.left, rect.top,
             rect.right - rect.left, rect.bottom - rect.top + 5, pParent != nullptr ? pParent->m_hWnd : nullptr, nID);
    return TRUE;
}

BOOL CWaveShow::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return TRUE;
}

void CWaveShow::DoDataExchange(CDataExchange* /*pDX*/) {}

const CMessageMap* CWaveShow::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_PAINT, &CWaveShow::OnPaint>(),
        MapMessage<WM_CREATE, &CWaveShow::OnCreate>(),
    };
    // Messages not in the table go on to CWnd's own map.
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

int CWaveShow::OnCreate(LPCREATESTRUCT /*lpCreateStruct*/)
{
    // Over the ruler and the caption, which the view's window overlaps.
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    RECT rcView;
    RECT rcRuler;
    RECT rcCaption;
    GetClientRect(&rcView);
    m_wndTimeLine.GetClientRect(&rcRuler);
    m_wndCaption.GetClientRect(&rcCaption);
    // The rows left above the two strips, less one. With a client area 300 rows high, a caption of
    // 18 and a ruler of 20, b is 300 - 1 - 18 - 20 = 261: layers of 261 rows and a plot of 265.
    const int b = rcView.bottom - 1 + (rcCaption.top - rcCaption.bottom) - rcRuler.bottom + rcRuler.top;
    const int hLayer = b - rcView.top;
    m_rcPlot = RECT{rcView.left, rcView.top, rcView.right, b + 4};
    m_nPlotWidth = rcView.right - rcView.left;

    CDC* pDC = GetWindowDC();
    m_dcBack.CreateCompatibleDC(pDC);
    // Compatible with the window's context, not the memory one: a fresh memory context holds a
    // monochrome bitmap, and one made to match it would have no colours.
    m_bmpBack.CreateCompatibleBitmap(pDC, m_nPlotWidth, hLayer);
    m_dcBack.SelectObject(&m_bmpBack);
    m_dcTrace.CreateCompatibleDC(pDC);
    m_bmpTrace.CreateCompatibleBitmap(pDC, m_nPlotWidth, hLayer);
    m_dcTrace.SelectObject(&m_bmpTrace);
    // Both bitmaps must be selected by now, since this paints one layer and copies it to the
    // other.
    DrawBackground(m_rcPlot);
    m_penTrace.CreatePen(PS_SOLID, 2, kTraceColor);
    // Stays selected from here on; DrawTrace selects no pen of its own.
    m_dcTrace.SelectObject(&m_penTrace);
    ReleaseDC(pDC);

    // Divides by m_nPlotWidth, so it can run only once that is set.
    SetScale(0.0f, 1.0f);
    // Only -1 from WM_CREATE stops the creation; 1 lets it go on.
    return 1;
}

void CWaveShow::OnPaint()
{
    // The whole window's context: the plot also covers the view's border.
    CDC* pDC = GetWindowDC();
    if (pDC != nullptr) {
        // The whole plot, unless an update rectangle narrows it. A window context is not clipped
        // to the update region, so the rows are worked out by hand.
        int top = 0;
        int bottom = m_rcPlot.bottom - m_rcPlot.top;
        RECT rcUpdate;
        RECT rcClient;
        RECT rcWindow;
        GetClientRect(&rcClient);
        GetWindowRect(&rcWindow);
        if (GetUpdateRect(&rcUpdate)) {
            // Only the rows asked for (a new trace's and the old one's); the
            // border rows go with the client rows next to them.
            const int border = ((rcWindow.bottom - rcWindow.top) - rcClient.bottom) / 2;
            // Client rows become layer rows by adding the border: with a border of 3, update rows
            // 50 to 80 are layer rows 53 to 83. An update from client row 0 keeps top at 0 and so
            // takes in the border above.
            if (rcUpdate.top > 0)
                top = rcUpdate.top + border;
            if (rcUpdate.bottom < rcClient.bottom)
                bottom = std::min(bottom, static_cast<int>(rcUpdate.bottom) + border);
        }
        if (bottom > top)
            pDC->BitBlt(0, top, m_rcPlot.right - m_rcPlot.left, bottom - top, &m_dcTrace, 0, top, SRCCOPY);
        ReleaseDC(pDC);
    }
    // Last, because the default handling validates the window, after which GetUpdateRect would
    // find nothing.
    CWnd::OnPaint();
}

// Reads the new picture's rows from the members, so MarkTraceRows must have run; the old rows come
// as arguments because RestoreBackground has reset them by then.
void CWaveShow::InvalidateTraceRows(int nOldTop, int nOldBottom)
{
    // Rows of the layer that changed: the last picture's and the new one's.
    // Layer rows are window rows; the client area starts below the border.
    RECT rcClient;
    RECT rcWindow;
    GetClientRect(&rcClient);
    GetWindowRect(&rcWindow);
    const int border = ((rcWindow.bottom - rcWindow.top) - rcClient.bottom) / 2;
    const int top = std::min(nOldTop, m_nTraceTop);
    const int bottom = std::max(nOldBottom, m_nTraceBottom);
    // A change in the border rows repaints from the client's edge.
    const RECT rc{0, top - border <= 0 ? 0 : top - border, rcClient.right,
                  bottom - border >= rcClient.bottom ? rcClient.bottom : bottom - border};
    if (rc.bottom > rc.top)
        InvalidateRect(&rc, TRUE);
}

void CWaveShow::DrawBackground(const RECT& plot)
{
    const int w = plot.right - plot.left;
    const int hp = plot.bottom - plot.top;

    CBrush brBlack;
    brBlack.CreateSolidBrush(RGB(0, 0, 0));
    CBrush* pOldBrush = m_dcBack.SelectObject(&brBlack);
    m_dcBack.PatBlt(0, 0, w, hp, PATCOPY);
    m_dcBack.SelectObject(pOldBrush);

    CFont fontLabel;
    fontLabel.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcBack.SelectObject(&fontLabel);
    m_dcBack.SetTextColor(RGB(255, 255, 255));
    m_dcBack.SetBkColor(RGB(0, 0, 0));
    m_dcBack.TextOut(2, 2, CString("1.0"));
    m_dcBack.TextOut(2, hp / 4 + 2, CString("0.5"));
    m_dcBack.TextOut(2, hp / 2 + 2, CString("0.0"));
    m_dcBack.TextOut(2, hp / 2 + hp / 4 + 2, CString("0.5"));
    m_dcBack.TextOut(2, hp - 15, CString("1.0"));

    const LOGBRUSH lbGrid{BS_SOLID, kGridColor, 0};
    CPen penGrid;
    // The CPen owns the attached handle and deletes it at the end of the method.
    penGrid.Attach(ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &lbGrid, 0, nullptr));
    CPen* pOldPen = m_dcBack.SelectObject(&penGrid);
    const int t = static_cast<int>(static_cast<float>(w) / 100.0f);
    // Twice a hundredth of the width, at least 4 pixels: 640 wide gives t = 6 and a line every 12
    // pixels.
    const int spacing = 2 * std::max(2, t);
    for (int x = spacing; x < w; x += spacing) {
        m_dcBack.MoveTo(x, 0);
        m_dcBack.LineTo(x, hp);
    }
    const int step = hp / 8;
    // A step of 0 would never carry k * step up to hp / 2, and the loop would not end. With hp =
    // 265 the step is 33 and the lines lie 0, 33, 66 and 99 rows either side of row 132.
    if (step > 0) {
        for (int k = 0; k * step < hp / 2; ++k) {
            m_dcBack.MoveTo(0, hp / 2 + k * step);
            m_dcBack.LineTo(w, hp / 2 + k * step);
            m_dcBack.MoveTo(0, hp / 2 - k * step);
            m_dcBack.LineTo(w, hp / 2 - k * step);
        }
    } else if (hp > 0) {
        // Too low for the grid's steps: the centre line alone.
        m_dcBack.MoveTo(0, hp / 2);
        m_dcBack.LineTo(w, hp / 2);
    }

    const LOGBRUSH lbTick{BS_SOLID, kTickColor, 0};
    CPen penTick;
    penTick.Attach(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lbTick, 0, nullptr));
    m_dcBack.SelectObject(&penTick);
    for (int y : {0, hp / 4, hp / 2, hp / 2 + hp / 4, hp - 1}) {
        m_dcBack.MoveTo(0, y);
        m_dcBack.LineTo(6, y);
    }
    // The old pen and font go back before the local ones are destroyed: GDI does not delete an
    // object still selected into a context.
    m_dcBack.SelectObject(pOldPen);
    m_dcBack.SelectObject(pOldFont);

    m_dcTrace.BitBlt(0, 0, w, hp, &m_dcBack, 0, 0, SRCCOPY);
}

void CWaveShow::RestoreBackground()
{
    // Only the rows the last picture drew on differ from the background.
    if (m_nTraceBottom > m_nTraceTop)
        m_dcTrace.BitBlt(0, m_nTraceTop, m_nPlotWidth, m_nTraceBottom - m_nTraceTop, &m_dcBack, 0, m_nTraceTop,
                         SRCCOPY);
    // An empty range: the layers agree until MarkTraceRows notes the next picture's rows.
    m_nTraceTop = m_nTraceBottom = 0;
}

void CWaveShow::MarkTraceRows(int nTop, int nBottom)
{
    const int hp = m_rcPlot.bottom - m_rcPlot.top;
    m_nTraceTop = std::clamp(nTop, 0, hp);
    // The lower limit is the top just cut, so the range is never negative: with hp = 265, rows -2
    // to 267 become 0 to 265.
    m_nTraceBottom = std::clamp(nBottom, m_nTraceTop, hp);
}

void CWaveShow::SetScale(float fOffset, float fTickValue)
{
    // Without an audio manager (or with a broken format record) the views
    // fall back to the 16-bit stereo of every audio mode.
    const WAVEFORMATEX* pwfx = DisplayFormat();
    const int nBlockAlign = pwfx != nullptr && pwfx->nBlockAlign > 0 ? pwfx->nBlockAlign : 4;
    // One frame is one sample for each channel: a buffer of 8192 bytes in blocks of 4 would hold
    // 2048 frames.
    m_nFrames = AUDIO_BUFFER_BYTES / nBlockAlign;
    m_nChannels = pwfx != nullptr ? pwfx->nChannels : 2;
    m_nColumnStep = m_nPlotWidth / m_nFrames;
    // Whole division gives 0 when there are more frames than columns, and DrawTrace's loop would
    // then stand still. 600 columns for 2048 frames give 0, hence 1; for 256 frames they give 2.
    if (m_nColumnStep == 0)
        m_nColumnStep = 1;
    m_fFramesPerPixel = static_cast<float>(m_nFrames) / static_cast<float>(m_nPlotWidth);

    // The offset is spread over a hundred ticks: an offset of 50 and a tick of 2 give 2.5.
    m_wndTimeLine.m_fTickValue = (fOffset + 100.0f * fTickValue) / 100.0f;
    m_wndTimeLine.m_nTickSpacing = (m_wndTimeLine.m_rcClient.right - m_wndTimeLine.m_rcClient.left) / 100;
    if (m_wndTimeLine.m_hWnd != nullptr)
        m_wndTimeLine.Invalidate(TRUE);

    // Half the frames shared among 100 columns: 2048 frames give 10.24 for each.
    m_fBinsPerColumn = static_cast<float>(m_nFrames * 0.5 / 100.0);
    m_fColumnWidth = static_cast<float>(m_nPlotWidth) / 100.0f;

    m_wndCaption.m_strUnit.Format("单位：%.0fHz", 10.0);
    // Writing m_strUnit repaints nothing by itself, unlike SetReadout.
    if (m_wndCaption.m_hWnd != nullptr)
        m_wndCaption.Invalidate(TRUE);
}

// The order matters: the old rows are saved before RestoreBackground clears them, and the new ones
// are marked before InvalidateTraceRows joins the two. Null samples leave only the starting point
// on the centre line and a peak of 0.
void CWaveShow::DrawTrace(const short* samples, int /*byteCount*/)
{
    const int hp = m_rcPlot.bottom - m_rcPlot.top;
    const int nOldTop = m_nTraceTop;
    const int nOldBottom = m_nTraceBottom;
    RestoreBackground();
    const int mid = hp / 2;
    m_tracePoints.clear();
    m_tracePoints.push_back(POINT{0, mid});

    // Never past the buffer's last value, whatever the mapping's rounding.
    const int nValues = AUDIO_BUFFER_BYTES / 2;
    int peak = 0;
    if (samples != nullptr) {
        const float fChannels = static_cast<float>(m_nChannels);
        for (int x = 0; x < m_nPlotWidth; x += m_nColumnStep) {
            const float fFrame = static_cast<float>(x) * m_fFramesPerPixel;
            // From column to frame to value: with 600 columns, 2048 frames and two channels, x =
            // 100 is frame 341.33 and value 682.
            const int i = std::min(static_cast<int>(fFrame * fChannels), nValues - 1);
            const int s = samples[i];
            // The factor is 1/65536, so full scale reaches half the plot: 32767 with hp = 265
            // gives 132.49, cut to 132. Positive samples go below the centre line, as rows count
            // downwards.
            const float fOffset = static_cast<float>(s * hp) * 0.0000152587890625f;
            const short dy = static_cast<short>(static_cast<int>(fOffset));
            m_tracePoints.push_back(POINT{x + 1, mid + dy});
            // The peak of the samples drawn, not of the whole buffer. As s is an int, -32768 gives
            // 32768 without overflow.
            peak = std::max(peak, std::abs(s));
        }
    }
    // One line from each point to the next, as LineTo would draw them.
    m_dcTrace.Polyline(m_tracePoints.data(), static_cast<int>(m_tracePoints.size()));
    // Polyline does not move the current position; this leaves it at the trace's end, as LineTo
    // would.
    m_dcTrace.MoveTo(m_tracePoints.back().x, m_tracePoints.back().y);
    int top = mid;
    int bottom = mid;
    for (const POINT& pt : m_tracePoints) {
        top = std::min<int>(top, pt.y);
        bottom = std::max<int>(bottom, pt.y);
    }
    // The trace pen reaches a row above each point and none below it; one
    // more each way to spare.
    MarkTraceRows(top - 2, bottom + 2);
    InvalidateTraceRows(nOldTop, nOldBottom);

    CString readout;
    readout.Format("最大值为：%d    ", peak);
    m_wndCaption.SetReadout(readout);
}
