// SPDX-License-Identifier: GPL-3.0-or-later
// The caption strip: fill, read-out and unit, as its owner writes them.
#include "tests/views/ViewFixture.h"

#include "views/WaveShow.h"

namespace {

constexpr COLORREF kFill = RGB(50, 70, 230);

// Checks a caption against a memory bitmap drawn with the same fill, font and text positions, so
// no stored picture is needed.
class CaptionTest : public ViewTest {
  protected:
    // The strip as it should look: the fill, then both texts in the default
    // font, black, without background.
    void ExpectCaption(CWaveAllView& caption, const char* readout, const char* unit)
    {
        const int w = caption.m_rcClient.right;
        const int h = caption.m_rcClient.bottom;
        Reference ref(w, h, kFill);
        ref.dc.SetBkMode(TRANSPARENT);
        ref.dc.TextOut(0, 0, CString(readout));
        // The unit starts 100 pixels from the right edge, at x = 506 in a strip 606 wide. Both
        // texts are transparent, so where they overlap the read-out stays visible under the unit.
        ref.dc.TextOut(w - 100, 0, CString(unit));
        CDC* pDC = caption.GetDC();
        int fill = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF want = ref.dc.GetPixel(x, y);
                fill += want == kFill;
                ASSERT_EQ(pDC->GetPixel(x, y), want) << x << "," << y;
            }
        caption.ReleaseDC(pDC);
        // The count comes from the reference, not the caption. Had neither text rendered, it would
        // equal w * h, 10908 for a 606 × 18 strip, and two blank strips would match unnoticed.
        EXPECT_LT(fill, w * h); // some text was there to compare
        EXPECT_GT(fill, w * h / 2);
    }
};

TEST_F(CaptionTest, ShowsTheUnitBeforeTheFirstBufferAndBothTextsAfterIt)
{
    CWaveShow view;
    view.Create(WS_CHILD | WS_VISIBLE, RECT{47, 6, 653, 150}, m_pHost.get(), 1000);
    Pump();
    CWaveAllView& caption = view.m_wndCaption;
    EXPECT_EQ(caption.m_rcClient.right, 606);
    EXPECT_EQ(caption.m_rcClient.bottom, 18);
    EXPECT_TRUE(caption.m_strUnit == "单位：10Hz");
    EXPECT_TRUE(caption.m_strReadout.IsEmpty());
    ExpectCaption(caption, "", "单位：10Hz");

    auto buf = Constant(0);
    // A single left sample in a silent buffer, so the maximum can only be 12345.
    buf[0] = 12345;
    view.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
    Pump();
    ExpectCaption(caption, "最大值为：12345    ", "单位：10Hz");
    // On the screen too.
    EXPECT_EQ(GetScreenPixel(&caption, 605, 17), kFill);
}

TEST_F(CaptionTest, ALongReadOutRunsUnderTheUnitAndRepaintingRedrawsTheSame)
{
    CWaveAllView caption;
    ASSERT_TRUE(caption.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 28}, m_pHost.get(), 1020));
    const char* longText = "最大值:1.05E+14  直流比:0.00  频率：1500Hz 全局最大:1.05E+14  ";
    caption.m_strReadout = longText;
    caption.Invalidate(TRUE);
    Pump();
    // No unit was set here, so this is the one a caption starts with.
    ExpectCaption(caption, longText, "单位：1Hz");
    // Nothing changed since the last paint, so the picture must match again, with no build-up from
    // text drawn twice.
    caption.Invalidate(TRUE);
    Pump();
    ExpectCaption(caption, longText, "单位：1Hz");
}

// A new read-out repaints the strip from its left edge to past the longer of
// the old and the new one: the unit's part is left as it is (a mark put
// there stays), and a shorter read-out leaves nothing of the longer one.
TEST_F(CaptionTest, ANewReadOutRepaintsOnlyThePartItAndTheOldOneCover)
{
    CWaveAllView caption;
    ASSERT_TRUE(caption.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 610, 28}, m_pHost.get(), 1020));
    const char* longText = "最大值为：12345678901234567890    ";
    caption.SetReadout(CString(longText));
    Pump();
    ExpectCaption(caption, longText, "单位：1Hz");
    constexpr COLORREF kMark = RGB(1, 2, 3);
    CDC* pDC = caption.GetDC();
    pDC->SetPixel(598, 1, kMark); // beside the unit, far right of the read-outs
    caption.ReleaseDC(pDC);

    caption.SetReadout(CString("最大值为：7    "));
    Pump();
    pDC = caption.GetDC();
    EXPECT_EQ(pDC->GetPixel(598, 1), kMark);
    pDC->SetPixel(598, 1, kFill);
    caption.ReleaseDC(pDC);
    ExpectCaption(caption, "最大值为：7    ", "单位：1Hz");

    // The same read-out again asks for no painting at all.
    pDC = caption.GetDC();
    pDC->SetPixel(2, 1, kMark);
    caption.ReleaseDC(pDC);
    caption.SetReadout(CString("最大值为：7    "));
    Pump();
    pDC = caption.GetDC();
    EXPECT_EQ(pDC->GetPixel(2, 1), kMark);
    caption.ReleaseDC(pDC);
}

} // namespace
