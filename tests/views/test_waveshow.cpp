// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform view: plot geometry, background, scale values and the trace.
#include "tests/views/ViewFixture.h"

#include "views/WaveShow.h"

#include <cmath>
#include <set>

namespace {

constexpr COLORREF kTrace = RGB(75, 230, 20);
constexpr COLORREF kGrid = RGB(100, 100, 100);
constexpr COLORREF kTick = RGB(220, 220, 220);

class WaveShowTest : public ViewTest {
  protected:
    // A view whose plot is w pixels wide and hp rows high (a layer of hp − 4).
    // Its client area is the plot width by the layer, the two strips' client
    // heights (18 each) and one row; the borders add three pixels a side.
    void MakeView(CWaveShow& view, int w, int hp, int left = 10, int top = 10)
    {
        const int clientHeight = (hp - 4) + 1 + 18 + 18;
        const RECT rc{left, top, left + w + 6, top + clientHeight + 6 - 5};
        view.Create(WS_CHILD | WS_VISIBLE, rc, m_pHost.get(), 1000);
        ASSERT_NE(view.m_hWnd, nullptr);
        ASSERT_EQ(view.m_rcPlot.right - view.m_rcPlot.left, w);
        ASSERT_EQ(view.m_rcPlot.bottom - view.m_rcPlot.top, hp);
    }
    // Is there a bright (glyph) pixel in this row between x0 and x1?
    static bool InkInRow(CDC& dc, int y, int x0, int x1)
    {
        for (int x = x0; x < x1; ++x)
            if (GetRValue(dc.GetPixel(x, y)) > 140)
                return true;
        return false;
    }
    static std::vector<int> RowsWithColour(CDC& dc, COLORREF c, int x, int rows)
    {
        std::vector<int> out;
        for (int y = 0; y < rows; ++y)
            if (dc.GetPixel(x, y) == c)
                out.push_back(y);
        return out;
    }
};

TEST_F(WaveShowTest, PlotOfOneHundredRowsHasLabelsTicksAndGridWhereTheScaleSays)
{
    CWaveShow view;
    MakeView(view, 700, 100);
    CDC& back = view.m_dcBack;
    RECT rcLayer;
    back.GetClipBox(&rcLayer);
    EXPECT_EQ(rcLayer.right, 700);
    EXPECT_EQ(rcLayer.bottom, 96);

    // Labels: the same digits' glyphs start the same distance below each
    // label's top, which therefore sits at 2, 27, 52, 77 and 85.
    const int labelTops[] = {2, 27, 52, 77, 85};
    auto firstInk = [&](int from) {
        for (int y = from; y < 96; ++y)
            if (InkInRow(back, y, 7, 24))
                return y - from;
        return -1;
    };
    const int offset = firstInk(2);
    ASSERT_GE(offset, 0);
    EXPECT_LE(offset, 5);
    for (int top : labelTops)
        EXPECT_EQ(firstInk(top), offset) << "label at " << top;
    EXPECT_FALSE(InkInRow(back, 1, 0, 30));

    // Ticks: rows 0, 25, 50 and 75 from x = 0 up to 6; row 99 is below the layer.
    for (int y = 0; y < 96; ++y) {
        const bool tick = y == 0 || y == 25 || y == 50 || y == 75;
        EXPECT_EQ(back.GetPixel(0, y) == kTick, tick) << "row " << y;
        if (tick) {
            EXPECT_EQ(back.GetPixel(5, y), kTick);
            EXPECT_NE(back.GetPixel(6, y), kTick);
        }
    }

    // Horizontal dotted grid: D = 12 about the centre row 50 (98 lies below
    // the layer). Dotted three on, three off from column 0, gaps black.
    const std::vector<int> want{2, 14, 26, 38, 50, 62, 74, 86};
    EXPECT_EQ(RowsWithColour(back, kGrid, 302, 96), want);
    for (int x = 300; x < 312; ++x)
        EXPECT_EQ(back.GetPixel(x, 50), (x / 3) % 2 == 0 ? kGrid : RGB(0, 0, 0)) << "column " << x;

    // The trace layer starts as a copy of the background.
    for (int y = 0; y < 96; y += 5)
        for (int x = 0; x < 700; x += 7)
            ASSERT_EQ(view.m_dcTrace.GetPixel(x, y), back.GetPixel(x, y));
}

TEST_F(WaveShowTest, VerticalGridSpacingFollowsThePlotWidth)
{
    struct Case {
        int w;
        int spacing;
    };
    for (const Case& c : {Case{700, 14}, Case{150, 4}}) {
        CWaveShow view;
        MakeView(view, c.w, 100);
        std::vector<int> columns;
        for (int x = 0; x < c.w; ++x)
            if (view.m_dcBack.GetPixel(x, 20) == kGrid)
                columns.push_back(x);
        std::vector<int> want;
        for (int x = c.spacing; x < c.w; x += c.spacing)
            want.push_back(x);
        EXPECT_EQ(columns, want) << "W = " << c.w;
        // Dotted three on, three off from row 0: rows 18 to 20 on, 21 to 23 off.
        EXPECT_EQ(view.m_dcBack.GetPixel(c.spacing, 18), kGrid);
        EXPECT_EQ(view.m_dcBack.GetPixel(c.spacing, 21), RGB(0, 0, 0));
        EXPECT_EQ(view.m_dcBack.GetPixel(c.spacing, 23), RGB(0, 0, 0));
    }
}

TEST_F(WaveShowTest, ScaleValuesForTheDisplayedFormat)
{
    CWaveShow view;
    MakeView(view, 700, 100);
    EXPECT_EQ(view.m_nFrames, 2048);
    EXPECT_EQ(view.m_nChannels, 2);
    EXPECT_EQ(view.m_nColumnStep, 1);
    EXPECT_FLOAT_EQ(view.m_fFramesPerPixel, 2.9257143f);
    EXPECT_FLOAT_EQ(view.m_fBinsPerColumn, 10.24f);
    EXPECT_FLOAT_EQ(view.m_fColumnWidth, 7.0f);
    EXPECT_FLOAT_EQ(view.m_wndTimeLine.m_fTickValue, 1.0f);
    EXPECT_EQ(view.m_wndTimeLine.m_nTickSpacing, 7); // ruler client 707 wide
    EXPECT_TRUE(view.m_wndCaption.m_strUnit == "单位：10Hz");
    view.SetScale(0.0f, 240.0f);
    EXPECT_FLOAT_EQ(view.m_wndTimeLine.m_fTickValue, 240.0f);

    MakeHost(4200, 200);
    CWaveShow wide;
    MakeView(wide, 4096, 40);
    EXPECT_EQ(wide.m_nColumnStep, 2);
    EXPECT_FLOAT_EQ(wide.m_fFramesPerPixel, 0.5f);
}

TEST_F(WaveShowTest, SampleValuesLandOnTheirRows)
{
    CWaveShow view;
    MakeView(view, 700, 100);
    struct Case {
        int value;
        int row; // the trace's lower edge; a width-2 pen covers row − 1 too
    };
    const Case cases[] = {{-32768, 0}, {-16384, 25}, {-1, 50}, {0, 50}, {1, 50}, {16384, 75}, {32767, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto buf = Constant(c.value);
        view.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
        std::vector<int> want;
        for (int y = c.row - 1; y <= c.row; ++y)
            if (y >= 0 && y < 96)
                want.push_back(y); // s = 32767 draws below the 96-row layer: nothing shows
        EXPECT_EQ(RowsWithColour(view.m_dcTrace, kTrace, 300, 96), want);
        EXPECT_EQ(RowsWithColour(view.m_dcTrace, kTrace, 699, 96), want);
    }
}

TEST_F(WaveShowTest, ColumnsReadEveryFewValuesAndThePeakCoversOnlyThose)
{
    CWaveShow view;
    MakeView(view, 700, 100);
    std::set<int> read;
    for (int i = 0; i <= 41; ++i) {
        auto buf = Constant(0);
        buf[i] = -32768;
        view.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
        if (view.m_wndCaption.m_strReadout == "最大值为：32768    ")
            read.insert(i);
        else
            EXPECT_TRUE(view.m_wndCaption.m_strReadout == "最大值为：0    ") << view.m_wndCaption.m_strReadout;
        // A value that is read is drawn at the top row in its column + 1.
        const int column = static_cast<int>(read.size());
        if (read.count(i) != 0)
            EXPECT_EQ(view.m_dcTrace.GetPixel(column, 0), kTrace) << "index " << i;
        else
            EXPECT_TRUE(RowsWithColour(view.m_dcTrace, kTrace, column, 40).empty()) << "index " << i;
    }
    EXPECT_EQ(read, (std::set<int>{0, 5, 11, 17, 23, 29, 35, 40}));
}

TEST_F(WaveShowTest, EachBufferStartsFromTheBareBackground)
{
    CWaveShow view;
    MakeView(view, 700, 100);
    const auto loud = Constant(-32768);
    const auto silent = Constant(0);
    view.DrawTrace(loud.data(), AUDIO_BUFFER_BYTES);
    view.DrawTrace(silent.data(), AUDIO_BUFFER_BYTES);
    int onCentre = 0;
    for (int x = 0; x < 700; ++x) {
        ASSERT_EQ(view.m_dcTrace.GetPixel(x, 0), view.m_dcBack.GetPixel(x, 0)) << x;
        onCentre += view.m_dcTrace.GetPixel(x, 50) == kTrace;
    }
    EXPECT_EQ(onCentre, 700); // a silent buffer: the centre row across the plot
    EXPECT_TRUE(view.m_wndCaption.m_strReadout == "最大值为：0    ");
}

// Whatever the buffer before, the trace layer is the one a fresh view draws
// for this buffer alone: nothing of an earlier trace is left anywhere.
TEST_F(WaveShowTest, ATraceLeavesNothingOfTheOneBefore)
{
    const auto sine = Buffer([](int f) { return static_cast<int>(30000 * std::sin(f * 0.05)); }, [](int) { return 0; });
    const auto quiet = Buffer([](int f) { return (f % 7) * 300 - 900; }, [](int) { return 0; });
    const auto high = Constant(20000);
    struct Case {
        const std::vector<short>* before;
        const std::vector<short>* now;
    };
    const Case cases[] = {{&sine, &quiet}, {&high, &quiet}, {&quiet, &sine}, {&sine, &high}};
    for (const Case& c : cases) {
        CWaveShow view;
        CWaveShow fresh;
        MakeView(view, 700, 100);
        MakeView(fresh, 700, 100, 10, 200);
        view.DrawTrace(c.before->data(), AUDIO_BUFFER_BYTES);
        view.DrawTrace(c.now->data(), AUDIO_BUFFER_BYTES);
        fresh.DrawTrace(c.now->data(), AUDIO_BUFFER_BYTES);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 700; ++x)
                ASSERT_EQ(view.m_dcTrace.GetPixel(x, y), fresh.m_dcTrace.GetPixel(x, y)) << x << "," << y;
    }
}

// A new trace repaints only the rows it and the one before cover, and the
// screen then shows what a fresh view shows for that buffer alone, border
// rows included.
TEST_F(WaveShowTest, TheScreenShowsOnlyTheNewTraceAfterAPartialRepaint)
{
    const auto loud = Buffer([](int f) { return static_cast<int>(32000 * std::sin(f * 0.03)); }, [](int) { return 0; });
    const auto quiet = Constant(500);
    CWaveShow view;
    CWaveShow fresh;
    MakeView(view, 300, 100);
    MakeView(fresh, 300, 100, 10, 200);
    Pump();
    view.DrawTrace(loud.data(), AUDIO_BUFFER_BYTES);
    Pump();
    view.DrawTrace(quiet.data(), AUDIO_BUFFER_BYTES);
    fresh.DrawTrace(quiet.data(), AUDIO_BUFFER_BYTES);
    Pump();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 306; ++x)
            ASSERT_EQ(GetScreenPixel(&view, x, y), GetScreenPixel(&fresh, x, y)) << x << "," << y;
}

TEST_F(WaveShowTest, PaintingShowsTheLayerOverTheBorderAndTheRulerBelowIt)
{
    CWaveShow view;
    MakeView(view, 700, 100, 0, 0);
    const auto buf = Constant(-16384);
    view.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
    Pump();
    // The view's own pixels: the plot from the window's outer corner on.
    CDC* pDC = view.GetWindowDC();
    EXPECT_EQ(pDC->GetPixel(0, 0), kTick);
    EXPECT_EQ(pDC->GetPixel(300, 25), kTrace);
    view.ReleaseDC(pDC);
    // On the screen the four rows below the layer show the ruler, which
    // starts at the view's row 94 (its border) and is partly covered by the
    // layer's last rows.
    EXPECT_EQ(GetScreenPixel(&view, 300, 95), RGB(0, 0, 0));
    for (int y = 96; y < 100; ++y)
        EXPECT_EQ(GetScreenPixel(&view, 300, y), GetSysColor(COLOR_BTNFACE)) << y;
    // The ruler and the caption exist, and the view was painted after them.
    EXPECT_EQ(view.m_wndTimeLine.GetDlgCtrlID(), 1010);
    EXPECT_EQ(view.m_wndCaption.GetDlgCtrlID(), 1020);
    EXPECT_EQ(GetScreenPixel(&view, 300, 94), RGB(0, 0, 0));
}

TEST_F(WaveShowTest, PlotsTooLowForTheGridAndViewsWithoutWindowsDrawSafely)
{
    CWaveShow low;
    MakeView(low, 200, 7); // D = 7 / 8 = 0: the centre line alone, row 3, below the 3-row layer
    // Vertical dotted lines only, whose first three pixels are on.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Count(low.m_dcBack, kGrid, 8, y, 200, y + 1), 48) << "row " << y;
    const auto buf = Constant(1000);
    low.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
    EXPECT_EQ(low.m_dcTrace.GetPixel(100, 2), kTrace); // the trace's upper row on the centre row 3

    // A child view without a parent cannot be created; its operations do nothing.
    CWaveShow orphan;
    EXPECT_TRUE(orphan.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 1000));
    EXPECT_EQ(orphan.m_hWnd, nullptr);
    orphan.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
    EXPECT_TRUE(orphan.m_wndCaption.m_strReadout == "最大值为：0    ");
}

} // namespace
