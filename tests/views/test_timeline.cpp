// SPDX-License-Identifier: GPL-3.0-or-later
// The ruler: ticks, tick lengths, labels, narrow rulers and redrawing only
// through the erase step.
#include "tests/views/ViewFixture.h"

#include "views/TimeLine.h"

#include <string>

namespace {

// Checks the ruler control by reading back the pixels it has painted. MakeRuler creates a ruler in
// the host window, sets its value and spacing and pumps messages, so the drawing is done before a
// test reads it. ExpectLabel then compares a label with the same text drawn into an off-screen
// reference, so no glyph shapes are stored here.
const COLORREF kFace = GetSysColor(COLOR_BTNFACE);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class TimeLineTest : public ViewTest {
  protected:
    // A ruler like the views': client area width × 18 inside a static edge.
    void MakeRuler(CTimeLine& ruler, int clientWidth, float tickValue)
    {
        // The static edge takes one pixel a side, hence two extra in width and 20 rows for a
        // client height of 18.
        ruler.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, clientWidth + 2, 20}, m_pHost.get(), 1010);
        ASSERT_NE(ruler.m_hWnd, nullptr);
        ruler.m_fTickValue = tickValue;
        // Integer division: 707 / 100 gives 7, while 60 / 100 gives 0.
        ruler.m_nTickSpacing = (ruler.m_rcClient.right - ruler.m_rcClient.left) / 100;
        // Creation may already have painted with the old fields; only an erasing redraw picks up
        // the new ones.
        ruler.Invalidate(TRUE);
        Pump();
    }
    // The label's cell as a context with the ruler's font and colours draws
    // it, compared with the ruler at (x, 6), column `skip` (the tick) aside.
    void ExpectLabel(CTimeLine& ruler, const std::string& text, int x, int skip)
    {
        Reference ref(60, 20, kFace);
        CFont font;
        font.CreatePointFont(80, "Arial");
        ref.dc.SelectObject(&font);
        ref.dc.SetBkColor(kFace);
        ref.dc.TextOut(0, 0, text.c_str(), static_cast<int>(text.size()));
        const SIZE ext = ref.dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
        CDC* pDC = ruler.GetDC();
        int inked = 0;
        for (int y = 0; y < 12; ++y)
            for (int dx = 0; dx < ext.cx; ++dx) {
                const int rx = x + dx;
                // Labels near the right end may run past the client area, and the tick's rows 6 to
                // 9 cross the label's cell.
                if (rx < 0 || rx >= 707 || rx == skip)
                    continue;
                const COLORREF want = ref.dc.GetPixel(dx, y);
                // Counts reference ink, so a blank reference matching a blank ruler cannot pass.
                inked += want != kFace;
                ASSERT_EQ(pDC->GetPixel(rx, 6 + y), want) << "label " << text << " at " << dx << "," << y;
            }
        ruler.ReleaseDC(pDC);
        EXPECT_GT(inked, 10) << text;
    }
};

TEST_F(TimeLineTest, OneHundredAndOneTicksInThreeLengths)
{
    CTimeLine ruler;
    MakeRuler(ruler, 707, 1.0f);
    EXPECT_EQ(ruler.m_nTickSpacing, 7);
    CDC* pDC = ruler.GetDC();
    int ticks = 0;
    for (int x = 0; x < 707; ++x)
        ticks += pDC->GetPixel(x, 0) == kBlack;
    // Ticks stand at 0, 7, ... 700, both ends included.
    EXPECT_EQ(ticks, 101);
    for (int i = 0; i <= 100; ++i) {
        const int x = 7 * i;
        const int length = i % 10 == 0 ? 10 : i % 5 == 0 ? 7 : 3; // 18 / 1.8, 18 / 2.5, 18 / 5
        EXPECT_EQ(pDC->GetPixel(x, length - 1), kBlack) << "tick " << i;
        // Every tenth tick is left out because its label, starting at row 6, may put ink just
        // below it.
        if (i % 10 != 0) {
            EXPECT_EQ(pDC->GetPixel(x, length), kFace) << "tick " << i;
        }
    }
    EXPECT_EQ(pDC->GetPixel(3, 0), kFace);
    ruler.ReleaseDC(pDC);
}

TEST_F(TimeLineTest, EveryTenthTickIsLabelledWithItsValue)
{
    for (float tickValue : {1.0f, 240.0f}) {
        CTimeLine ruler;
        MakeRuler(ruler, 707, tickValue);
        for (int i = 10; i <= 100; i += 10) {
            // With a tick value of 240, tick 10 reads 240 and tick 100 reads 2400.
            const std::string text = std::to_string(static_cast<int>(i * tickValue / 10));
            ExpectLabel(ruler, text, 7 * i - 16, 7 * i);
        }
    }
}

TEST_F(TimeLineTest, ARulerNarrowerThanOneHundredPixelsPutsAllTicksAtItsLeftEdge)
{
    CTimeLine ruler;
    MakeRuler(ruler, 60, 1.0f);
    EXPECT_EQ(ruler.m_nTickSpacing, 0);
    CDC* pDC = ruler.GetDC();
    // With spacing 0 all ticks overlap in column 0, so the longest, 10 rows, decides what shows.
    for (int y = 0; y < 18; ++y)
        EXPECT_EQ(pDC->GetPixel(0, y), y < 10 ? kBlack : kFace) << y;
    // Every label starts 16 pixels left of the edge and stays out of sight.
    EXPECT_EQ(Count(*pDC, kFace, 1, 0, 60, 18), 59 * 18);
    ruler.ReleaseDC(pDC);
}

TEST_F(TimeLineTest, RedrawsOnlyWhenItsBackgroundIsErased)
{
    CTimeLine ruler;
    MakeRuler(ruler, 707, 1.0f);
    auto snapshot = [&] {
        std::vector<COLORREF> px;
        CDC* pDC = ruler.GetDC();
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 707; ++x)
                px.push_back(pDC->GetPixel(x, y));
        ruler.ReleaseDC(pDC);
        return px;
    };
    const auto before = snapshot();
    ruler.m_fTickValue = 240.0f;
    // Without an erase the old pixels must survive, although the value has already changed.
    ruler.Invalidate(FALSE);
    Pump();
    EXPECT_EQ(snapshot(), before);
    ruler.Invalidate(TRUE);
    Pump();
    EXPECT_NE(snapshot(), before);
    ExpectLabel(ruler, "240", 70 - 16, 70);
}

} // namespace
