// SPDX-License-Identifier: GPL-3.0-or-later
// The Bode plot's picture against the mapping its header states: a
// first-order low-pass at 1 kHz, its magnitude, phase and harmonics where the
// scales put them, traces hidden on request, and the cursor's read-out.
#include "tests/views/ViewFixture.h"

#include "views/ResponseView.h"

#include <cmath>
#include <regex>
#include <string>

namespace {

class ResponseViewTest : public ViewTest {
  protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        m_view = std::make_unique<CResponseView>();
        ASSERT_TRUE(m_view->Create(RECT{0, 0, 600, 300}, m_pHost.get(), 1000));
        // Client 600 × 300: the plot is 44..559 across, 18..281 down.
        const RECT rc = m_view->PlotRect();
        ASSERT_EQ(rc.left, 44);
        ASSERT_EQ(rc.right, 560);
        ASSERT_EQ(rc.top, 18);
        ASSERT_EQ(rc.bottom, 282);
        m_view->SetScale(10, 60);
        // H(f) = 1 / (1 + j f / 1000), its 2nd harmonic 40 dB and its 3rd
        // 50 dB under it.
        std::vector<ResponsePoint> points;
        for (double f : SweepResponse::FrequencyPoints(20, 20000)) {
            const double r = f / 1000.0;
            points.push_back({f, -10.0 * std::log10(1 + r * r), -std::atan(r) * 180 / M_PI, -40.0, -50.0});
        }
        m_view->ShowResponse(points);
    }
    void TearDown() override { m_view.reset(); }

    // Whether a colour is drawn in column x within a row of y.
    bool Near(int x, int y, COLORREF color)
    {
        for (int dy = -1; dy <= 1; ++dy)
            if (m_view->m_dcLayer.GetPixel(x, y + dy) == color)
                return true;
        return false;
    }
    int CountInColumn(int x, COLORREF color)
    {
        int n = 0;
        for (int y = 18; y < 282; ++y)
            n += m_view->m_dcLayer.GetPixel(x, y) == color;
        return n;
    }

    std::unique_ptr<CResponseView> m_view;
};

// Rows and columns worked out by hand from the header's mapping:
// x = 44 + log10(f / 20) / 3 * 515, y = 18 + (10 - dB) / 60 * 263,
// y = 18 + (180 - deg) / 360 * 263.
struct Spot {
    double hz;
    int x, yDb, yDeg, yH2;
};
const Spot kSpots[] = {
    // -0.043 dB, -5.7°; H2 at -40.04 dB
    {100, 164, 62, 154, 237},
    // -3.01 dB, -45°; H2 at -43.0 dB
    {1000, 336, 75, 182, 250},
    // -20.04 dB, -84.3°; H2 off the scale's bottom
    {10000, 507, 150, 211, 281},
};

TEST_F(ResponseViewTest, LowPassLandsWhereTheMappingSaysAndTracesHide)
{
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.hz);
        EXPECT_EQ(m_view->XOf(s.hz), s.x);
        EXPECT_TRUE(Near(s.x, s.yDb, CResponseView::kMagnitudeColor));
        EXPECT_TRUE(Near(s.x, s.yDeg, CResponseView::kPhaseColor));
        EXPECT_EQ(CountInColumn(s.x, CResponseView::kH2Color), 0);
    }
    m_view->SetTraces(true, false, true);
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.hz);
        EXPECT_EQ(CountInColumn(s.x, CResponseView::kPhaseColor), 0);
        EXPECT_TRUE(Near(s.x, s.yH2, CResponseView::kH2Color));
        EXPECT_TRUE(Near(s.x, s.yDb, CResponseView::kMagnitudeColor));
    }
    m_view->SetTraces(false, true, false);
    EXPECT_EQ(CountInColumn(kSpots[1].x, CResponseView::kMagnitudeColor), 0);
    EXPECT_TRUE(Near(kSpots[1].x, kSpots[1].yDeg, CResponseView::kPhaseColor));
}

TEST_F(ResponseViewTest, CursorReadsTheResponseUnderTheMouse)
{
    EXPECT_TRUE(m_view->CursorText().IsEmpty());
    m_view->SendMessage(WM_MOUSEMOVE, 0, static_cast<LPARAM>((100 << 16) | 336));
    // Column 336 is 20 * 1000^(292 / 515) = 1004.6 Hz.
    const std::string text = m_view->CursorText().GetString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("光标 ([0-9.]+) Hz  (-?[0-9.]+) dB  (-?[0-9.]+)°"))) << text;
    const double f = std::stod(m[1]);
    EXPECT_NEAR(f, 1004.6, 0.06);
    const double r = f / 1000.0;
    // The nearest point lies within 1/96 octave.
    EXPECT_NEAR(std::stod(m[2]), -10.0 * std::log10(1 + r * r), 0.05);
    EXPECT_NEAR(std::stod(m[3]), -std::atan(r) * 180 / M_PI, 0.3);
    EXPECT_EQ(CountInColumn(336, CResponseView::kCursorColor), 264);
    // Off the plot: no cursor.
    m_view->SendMessage(WM_MOUSEMOVE, 0, static_cast<LPARAM>((100 << 16) | 10));
    EXPECT_TRUE(m_view->CursorText().IsEmpty());
}

// A scale whose top is no whole step still labels 0 dB (the distortion's
// traces widen it to steps of 20 dB from +10), and the legend above the plot
// names the traces that show, in their colours.
TEST_F(ResponseViewTest, ZeroDbIsAGridLineAndTheLegendNamesWhatShows)
{
    m_view->SetScale(10, 140);
    // The harmonics alone: the magnitude would run along the 0 dB line.
    m_view->SetTraces(false, false, true);
    // y = 18 + (10 - 0) / 140 * 263 = 36.8: a grid line across the plot.
    int nGrid = 0;
    for (int x = 44; x < 560; ++x)
        nGrid += Near(x, 37, CResponseView::kGridColor);
    EXPECT_GT(nGrid, 400);
    // Above the plot: the magnitude's and both harmonics' colours, not the
    // phase's, which is hidden.
    auto shownAbove = [&](COLORREF color) {
        return GlyphColourShown([&](int x, int y) { return m_view->m_dcLayer.GetPixel(x, y); }, color, 20, 0, 300, 16);
    };
    EXPECT_FALSE(shownAbove(CResponseView::kMagnitudeColor));
    EXPECT_TRUE(shownAbove(CResponseView::kH2Color));
    EXPECT_TRUE(shownAbove(CResponseView::kH3Color));
    EXPECT_FALSE(shownAbove(CResponseView::kPhaseColor));
    m_view->SetTraces(true, false, false);
    EXPECT_TRUE(shownAbove(CResponseView::kMagnitudeColor));
    EXPECT_FALSE(shownAbove(CResponseView::kH2Color));
}

} // namespace
