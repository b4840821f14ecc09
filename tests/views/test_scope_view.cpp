// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope view's picture against the mapping its header states: a
// fast sweep drawn along the band-limited signal between few samples, a slow
// one spanning each column's samples, the trigger marker and the cursors
// (set with the mouse, with their read-out), dragging the trigger level, and
// the XY picture.
#include "tests/views/ViewFixture.h"

#include "platform/gdi/PixelSurface.h"
#include "views/ScopeView.h"

#include <cmath>
#include <numbers>
#include <regex>
#include <string>

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = std::numbers::pi;

class ScopeViewTest : public ViewTest {
  protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        m_view = std::make_unique<CScopeView>();
        ASSERT_TRUE(m_view->Create(RECT{0, 0, 600, 300}, m_pHost.get(), 1000));
        m_view->SetChannel(0, {true, 0.125, 0});
        m_view->SetChannel(1, {false, 0.125, 0});
    }
    void TearDown() override { m_view.reset(); }

    // Samples n = 0..nFrames-1 of a sine, and the sweep starting at frame dFirst.
    void ShowSine(double dHz, double dAmplitude, size_t nFrames, double dFirst)
    {
        std::vector<float> x(nFrames);
        for (size_t n = 0; n < nFrames; ++n)
            x[n] = static_cast<float>(dAmplitude * std::sin(2 * kPi * dHz * static_cast<double>(n) / kRate));
        m_view->ShowRecord(x, x, dFirst, kRate);
    }
    COLORREF At(int x, int y) { return m_view->m_dcLayer.GetPixel(x, y); }
    // The rows of a column in the plot that have a colour.
    std::vector<int> Rows(int x, COLORREF color)
    {
        std::vector<int> rows;
        const RECT rc = m_view->PlotRect();
        for (int y = rc.top; y < rc.bottom; ++y)
            if (At(x, y) == color)
                rows.push_back(y);
        return rows;
    }
    static LPARAM Point(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

    std::unique_ptr<CScopeView> m_view;
};

TEST_F(ScopeViewTest, AFastSweepFollowsTheSignalBetweenItsSamples)
{
    // 10 µs/div: 4.8 samples of a 10 kHz sine across the plot. Straight
    // lines between them would miss the sine by up to a tenth of full scale,
    // 25 pixels here.
    m_view->SetTimebase(10e-6);
    const double first = 20.37;
    ShowSine(10000, 0.45, 64, first);
    const RECT rc = m_view->PlotRect();
    const COLORREF trace = CScopeView::kTraceColors[0];
    int worst = 0;
    for (int x = rc.left; x < rc.right; ++x) {
        const double t = m_view->TimeAt(x);
        const int y = m_view->YOf(0, 0.45 * std::sin(2 * kPi * 10000 * (first / kRate + t)));
        const std::vector<int> rows = Rows(x, trace);
        ASSERT_FALSE(rows.empty()) << x;
        int nearest = 1000;
        for (int r : rows)
            nearest = std::min(nearest, std::abs(r - y));
        worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, 1);
}

TEST_F(ScopeViewTest, ASlowSweepSpansEachColumnsSamples)
{
    // 10 ms/div: about 9 samples to a column; a 1 kHz sine of 0.45 fills
    // the rows from its peak to its trough.
    m_view->SetTimebase(10e-3);
    ShowSine(1000, 0.45, 4820, 5);
    const RECT rc = m_view->PlotRect();
    const COLORREF trace = CScopeView::kTraceColors[0];
    int top = rc.bottom, bottom = rc.top;
    for (int x = rc.left; x < rc.right; ++x)
        for (int y : Rows(x, trace))
            top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_NEAR(top, m_view->YOf(0, 0.45), 1);
    EXPECT_NEAR(bottom, m_view->YOf(0, -0.45), 1);
    // A glitch of one sample in the middle of a column still shows.
    std::vector<float> flat(4820, 0.0f);
    const size_t glitch = 2403;
    flat[glitch] = 0.45f;
    m_view->ShowRecord(flat, {}, 5, kRate);
    top = rc.bottom;
    for (int x = rc.left; x < rc.right; ++x)
        for (int y : Rows(x, trace))
            top = std::min(top, y);
    EXPECT_EQ(top, m_view->YOf(0, 0.45));
    // The hidden right channel draws nothing.
    for (int x = rc.left; x < rc.right; x += 7)
        EXPECT_TRUE(Rows(x, CScopeView::kTraceColors[1]).empty());
}

TEST_F(ScopeViewTest, MarkersCursorsAndTheTriggerDrag)
{
    m_view->SetTimebase(200e-6);
    ShowSine(1000, 0.45, 200, 10);
    m_view->SetTrigger(0, 0.25, 0.5, true);
    const RECT rc = m_view->PlotRect();
    const int yLevel = m_view->YOf(0, 0.25);
    EXPECT_EQ(At(rc.right + 1, yLevel), CScopeView::kTriggerColor);
    EXPECT_EQ(At(rc.left + static_cast<int>(std::lround(0.5 * (rc.right - rc.left - 1))), rc.top - 1),
              CScopeView::kTriggerColor);

    // Cursor 1 with the left button, cursor 2 with the right.
    int nCursorCalls = 0;
    m_view->onCursors = [&] { ++nCursorCalls; };
    const int x1 = m_view->XOfTime(0.2e-3), x2 = m_view->XOfTime(1.2e-3);
    const int y1 = m_view->YOf(0, 0.3), y2 = m_view->YOf(0, -0.2);
    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(x1, y1));
    m_view->SendMessage(WM_LBUTTONUP, 0, Point(x1, y1));
    m_view->SendMessage(WM_RBUTTONDOWN, 0, Point(x2, y2));
    EXPECT_EQ(nCursorCalls, 2);
    EXPECT_NEAR(m_view->CursorTime(1) - m_view->CursorTime(0), 1e-3, 2e-3 / (rc.right - rc.left));
    EXPECT_NEAR(m_view->CursorLevel(1) - m_view->CursorLevel(0), -0.5, 0.01);
    EXPECT_EQ(At(x1, rc.top + 2), CScopeView::kCursorColors[0]);
    EXPECT_EQ(At(rc.left + 1, y2), CScopeView::kCursorColors[1]);
    // The read-out, in units that suit: 1 ms apart to a pixel, 0.5 FS.
    std::string text = m_view->CursorText().GetString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Δt = ([0-9.]+) µs  1/Δt = ([0-9.]+) Hz  ΔV = (-[0-9.]+) FS")))
        << text;
    EXPECT_NEAR(std::stod(m[1]), 1000, 3);
    EXPECT_NEAR(std::stod(m[2]), 1000, 3);
    EXPECT_NEAR(std::stod(m[3]), -0.5, 0.01);
    // Calibrated, the level difference reads in volts.
    m_view->SetVoltsPerFullScale(2.0, 2.0);
    text = m_view->CursorText().GetString();
    ASSERT_TRUE(std::regex_search(text, m, std::regex("ΔV = (-[0-9.]+) V"))) << text;
    EXPECT_NEAR(std::stod(m[1]), -1.0, 0.02);

    // The trigger marker dragged down to -0.1; the cursors stay.
    double dragged = 99;
    m_view->onTriggerLevel = [&](double d) { dragged = d; };
    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(rc.right + 2, yLevel + 2));
    m_view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.right + 2, m_view->YOf(0, -0.1)));
    EXPECT_NEAR(dragged, -0.1, 0.01);
    EXPECT_EQ(nCursorCalls, 2);
    // Once the button is up, moving drags nothing.
    m_view->SendMessage(WM_LBUTTONUP, 0, Point(rc.right + 2, m_view->YOf(0, -0.1)));
    m_view->SendMessage(WM_MOUSEMOVE, 0, Point(rc.right + 2, m_view->YOf(0, 0.3)));
    EXPECT_NEAR(dragged, -0.1, 0.01);
}

// Each shown channel's 0 V marked in the left margin in its colour (the
// offset moves it), a key naming the channels' colours, and cursors drawn
// solid, unlike the dotted grid.
TEST_F(ScopeViewTest, ZeroMarkersTheKeyAndSolidCursors)
{
    m_view->SetTimebase(200e-6);
    m_view->SetChannel(1, {true, 0.125, 2.0});
    ShowSine(1000, 0.45, 200, 10);
    const RECT rc = m_view->PlotRect();
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        const int y = m_view->YOf(ch, 0.0);
        EXPECT_EQ(At(rc.left - 1, y), CScopeView::kTraceColors[ch]);
        EXPECT_EQ(At(rc.left - 2, y), CScopeView::kTraceColors[ch]);
    }
    EXPECT_NE(m_view->YOf(0, 0.0), m_view->YOf(1, 0.0));
    // The colour key above the plot's right end.
    auto shownAbove = [&](COLORREF color) {
        return GlyphColourShown([&](int x, int y) { return At(x, y); }, color, rc.right - 80, 0, rc.right, rc.top - 6);
    };
    EXPECT_TRUE(shownAbove(CScopeView::kTraceColors[0]));
    EXPECT_TRUE(shownAbove(CScopeView::kTraceColors[1]));
    m_view->SetChannel(1, {false, 0.125, 2.0});
    EXPECT_FALSE(shownAbove(CScopeView::kTraceColors[1]));

    const int x1 = m_view->XOfTime(0.2e-3);
    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(x1, m_view->YOf(0, 0.3)));
    m_view->SendMessage(WM_LBUTTONUP, 0, Point(x1, m_view->YOf(0, 0.3)));
    int nCursor = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        nCursor += At(x1, y) == CScopeView::kCursorColors[0];
    EXPECT_EQ(nCursor, rc.bottom - rc.top);
}

TEST_F(ScopeViewTest, XYDrawsLeftAgainstRight)
{
    m_view->SetTimebase(1e-3);
    m_view->SetChannel(1, {true, 0.125, 0});
    m_view->SetXY(true);
    // Equal channels: a line through the middle; opposite corners stay dark.
    ShowSine(1000, 0.45, 480, 0);
    const RECT rc = m_view->PlotRect();
    const double w = rc.right - rc.left - 1;
    // Square divisions: as wide as the vertical ones are high.
    const double d = (rc.bottom - rc.top - 1) / 8.0;
    auto xOf = [&](double v) { return static_cast<int>(std::lround(rc.left + w / 2 + v / 0.125 * d)); };
    const COLORREF trace = CScopeView::kTraceColors[0];
    for (double v : {-0.4, -0.2, 0.0, 0.2, 0.4}) {
        SCOPED_TRACE(v);
        const int x = xOf(v), y = m_view->YOf(1, v);
        EXPECT_TRUE(At(x, y) == trace || At(x, y - 1) == trace || At(x, y + 1) == trace);
        if (v != 0.0) {
            EXPECT_NE(At(xOf(-v), y), trace);
        }
    }
    // A sine against its cosine at equal scales: a circle as wide as it is
    // high (it came out an ellipse on divisions of the plot's width).
    std::vector<float> sine(480), cosine(480);
    for (size_t n = 0; n < 480; ++n) {
        sine[n] = static_cast<float>(0.45 * std::sin(2 * kPi * 1000 * static_cast<double>(n) / kRate));
        cosine[n] = static_cast<float>(0.45 * std::cos(2 * kPi * 1000 * static_cast<double>(n) / kRate));
    }
    m_view->ShowRecord(sine, cosine, 0, kRate);
    int left = rc.right, right = rc.left, top = rc.bottom, bottom = rc.top;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (At(x, y) == trace) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right - left, 50);
    EXPECT_NEAR(right - left, bottom - top, 2);
}

} // namespace

TEST_F(ScopeViewTest, LevelsRoundToTheNearestRowHalvesAwayFromZero)
{
    // The plot is 273 rows high (an odd number): a level at the centre, or a
    // whole 8 divisions off it, lands on a half row, above the plot and
    // below it as well as inside; other levels anywhere between.
    const RECT rc = m_view->PlotRect();
    ASSERT_EQ(rc.bottom - rc.top - 1, 273);
    const double h = 273;
    for (double off : {0.0, 8.0, -8.0, 16.0, -16.0, 0.3, -5.7}) {
        m_view->SetChannel(0, {true, 0.125, off});
        for (double v : {0.0, 0.0625, -0.0625, 0.2, -0.37, 0.5, -1.0, 1.0, 1e-9, -1e-9}) {
            const double y = rc.top + h / 2 - (v / 0.125 + off) * h / CScopeView::kDivisionsY;
            EXPECT_EQ(m_view->YOf(0, v), std::lround(y)) << "offset " << off << " level " << v;
        }
    }
}

// The screen shows each new picture, and a picture again once the view is
// shown after hiding, or a window that lay over it goes.
TEST_F(ScopeViewTest, TheScreenShowsEachPictureAndAnUncoveredOneAgain)
{
    auto screenShowsLayer = [&]() {
        RECT shown;
        const CPixelSurface* pScreen = m_view->GetScreenImage(&shown);
        if (pScreen == nullptr)
            return testing::AssertionFailure() << "no screen image";
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 600; ++x)
                if (CPixelSurface::ToColorRef(*pScreen->Pixels(x, y)) != At(x, y))
                    return testing::AssertionFailure() << "differs at " << x << "," << y;
        return testing::AssertionSuccess();
    };
    m_view->SetTimebase(1e-3);
    ShowSine(1000, 0.4, 4800, 100);
    Pump();
    EXPECT_TRUE(screenShowsLayer());
    ShowSine(3000, 0.2, 4800, 37.5);
    Pump();
    EXPECT_TRUE(screenShowsLayer());

    m_view->ShowWindow(SW_HIDE);
    Pump();
    ShowSine(500, 0.45, 4800, 0); // drawn while hidden
    m_view->ShowWindow(SW_SHOW);
    Pump();
    EXPECT_TRUE(screenShowsLayer());

    // A sibling over the view's middle, then gone: what it covered shows again.
    CWnd cover;
    ASSERT_TRUE(cover.CreateEx(0, nullptr, "cover", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{200, 100, 350, 200},
                               m_pHost.get(), 2000));
    Pump();
    EXPECT_FALSE(screenShowsLayer()); // the cover shows
    cover.DestroyWindow();
    Pump();
    EXPECT_TRUE(screenShowsLayer());
}
