// SPDX-License-Identifier: GPL-3.0-or-later
// The octave analyser's bars against the mapping its header states: each
// band's bar from the scale's bottom up to its level's row, levels above the
// scale at its top, none for a band without a level, the bands below the
// first resolved one dimmer, and the cursor's read-out of the band under it.
#include "tests/views/ViewFixture.h"

#include "views/OctaveBandView.h"

#include <cmath>
#include <string>

namespace {

class OctaveBandViewTest : public ViewTest {
  protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        m_view = std::make_unique<COctaveBandView>();
        ASSERT_TRUE(m_view->Create(RECT{0, 0, 600, 300}, m_pHost.get(), 1000));
        // Client 600 × 300: the plot is 52..589 across, 18..281 down; four
        // bands 134.5 pixels wide each.
        const RECT rc = m_view->PlotRect();
        ASSERT_EQ(rc.left, 52);
        ASSERT_EQ(rc.right, 590);
        ASSERT_EQ(rc.top, 18);
        ASSERT_EQ(rc.bottom, 282);
        m_view->SetScale(0, 60);
        m_view->ShowBands({"250", "1k", "4k", "16k"}, {-10, -30, -INFINITY, 5}, 1, "dBFS", "总级");
    }
    void TearDown() override { m_view.reset(); }
    COLORREF At(int x, int y) const { return m_view->m_dcLayer.GetPixel(x, y); }

    std::unique_ptr<COctaveBandView> m_view;
};

TEST_F(OctaveBandViewTest, BarsReachTheirLevelsRows)
{
    // Rows by hand: y = 18 + (0 - dB) / 60 * 263: -10 dB at 62, -30 dB at 150.
    const struct {
        int x;          // a column inside the band
        int yAbove;     // a row just above its bar
        int yIn;        // a row inside it
        COLORREF color; // of the bar
    } bars[] = {
        {119, 60, 64, COctaveBandView::kDimBarColor}, // below the first resolved band
        {253, 148, 152, COctaveBandView::kBarColor},
        {522, -1, 19, COctaveBandView::kBarColor}, // above the scale: from its top
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.x);
        EXPECT_EQ(At(b.x, b.yIn), b.color);
        EXPECT_EQ(At(b.x, 270), b.color);
        if (b.yAbove >= 0) {
            EXPECT_NE(At(b.x, b.yAbove), b.color);
        }
    }
    // No level, no bar.
    for (int y = 19; y < 281; ++y)
        ASSERT_NE(At(388, y), COctaveBandView::kBarColor) << y;
    // A gap between neighbours' bars.
    EXPECT_NE(At(186, 270), COctaveBandView::kDimBarColor);
    EXPECT_NE(At(186, 270), COctaveBandView::kBarColor);
}

TEST_F(OctaveBandViewTest, TheCursorReadsTheBandUnderIt)
{
    EXPECT_EQ(m_view->BandAt(51), -1);
    EXPECT_EQ(m_view->BandAt(52), 0);
    EXPECT_EQ(m_view->BandAt(186), 0);
    EXPECT_EQ(m_view->BandAt(187), 1);
    EXPECT_EQ(m_view->BandAt(589), 3);
    EXPECT_EQ(m_view->BandAt(590), -1);
    m_view->SetCursor(253);
    EXPECT_EQ(std::string(m_view->CursorText().GetString()), "1k Hz  -30.0 dBFS");
    m_view->SetCursor(388);
    EXPECT_EQ(std::string(m_view->CursorText().GetString()), "4k Hz  —");
    // Cleared bands keep their labels and lose their bars.
    m_view->Clear();
    EXPECT_NE(At(253, 270), COctaveBandView::kBarColor);
    EXPECT_TRUE(m_view->SummaryText().IsEmpty());
}

} // namespace
