// SPDX-License-Identifier: GPL-3.0-or-later
// Lines on a memory surface: where LineTo puts pixels for thin, wide and
// dotted pens.
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Draws with a selected pen on a 20 by 20 bitmap, reads the pixels back and compares them with
// rows of text or with a count of inked pixels. The fixture owns the context and the bitmap, while
// each test makes its own pens. A drawing test fills the ground before it draws, because the
// comparison needs a known colour under the line. Reading goes through the same context as
// drawing, so a clip region has to be taken off before the picture is read.
constexpr COLORREF kPaper = RGB(0, 0, 0);
constexpr COLORREF kInk = RGB(10, 200, 30);

class LineSurface : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(m_bmp.CreateCompatibleBitmap(&m_dc, 20, 20));
        m_dc.SelectObject(&m_bmp);
    }
    // The surface as rows of '#' (ink), '.' (paper) and 'o' (anything else).
    std::vector<std::string> Picture()
    {
        // Indexed by row first: pic[y][x] is the pixel at (x, y).
        std::vector<std::string> rows;
        for (int y = 0; y < 20; ++y) {
            std::string row;
            for (int x = 0; x < 20; ++x) {
                const COLORREF c = m_dc.GetPixel(x, y);
                row += c == kInk ? '#' : c == kPaper ? '.' : 'o';
            }
            rows.push_back(row);
        }
        return rows;
    }
    int CountInk()
    {
        int n = 0;
        for (const std::string& r : Picture())
            for (char ch : r)
                n += ch == '#';
        return n;
    }
    // The bitmap is declared last and so destroyed first, while still selected; the context has to
    // bear that, as it does with the tests' local pens.
    CDC m_dc;
    CBitmap m_bmp;
};

TEST_F(LineSurface, ThinLineStopsBeforeItsEndPointInEveryDirection)
{
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{2, 5, 9, 5}, {9, 5, 2, 5}, {5, 2, 5, 9}, {5, 9, 5, 2},
                          {2, 2, 9, 9}, {9, 9, 2, 2}, {2, 3, 15, 8}};
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, kInk));
    m_dc.SelectObject(&pen);
    for (const Case& c : cases) {
        // Needed for each case: the second line ends at (2, 5), which the first one inked.
        m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
        m_dc.MoveTo(c.x0, c.y0);
        m_dc.LineTo(c.x1, c.y1);
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        EXPECT_EQ(m_dc.GetPixel(c.x0, c.y0), kInk);
        EXPECT_EQ(m_dc.GetPixel(c.x1, c.y1), kPaper);
        // One pixel per step along the longer axis.
        EXPECT_EQ(CountInk(), std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
        // The position moves to the end point although that pixel was not painted, so a following
        // line can start there.
        EXPECT_EQ(m_dc.GetCurrentPosition().x, c.x1);
        EXPECT_EQ(m_dc.GetCurrentPosition().y, c.y1);
    }
}

// Each segment leaves out its end point and the next one paints it as its start. Three segments of
// five pixels give 15: the corners (6, 1) and (6, 6) are inked once, and (1, 6) stays paper.
TEST_F(LineSurface, PolylinePointsAreDrawnOnceEachAndTheLastOneNot)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(1, 1);
    m_dc.LineTo(6, 1);
    m_dc.LineTo(6, 6);
    m_dc.LineTo(1, 6);
    const auto pic = Picture();
    EXPECT_EQ(pic[1].substr(0, 8), ".######.");
    EXPECT_EQ(pic[6].substr(0, 8), "..#####.");
    EXPECT_EQ(CountInk(), 15);
}

// Each point of the line paints a 2 by 2 square with the point at its lower right.
TEST_F(LineSurface, WidthTwoPenCoversTheLineAndThePixelsLeftAndAbove)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    // A bar drawn upwards: columns 4 and 5, rows 2 to 10 (the end row is
    // reached by the square of the last pixel before it).
    m_dc.MoveTo(5, 10);
    m_dc.LineTo(5, 2);
    // A horizontal line: rows 13 and 14, columns 1 to 8.
    m_dc.MoveTo(2, 14);
    // The points run from x = 2 to 8, so the squares cover columns 1 to 8. Unlike the upward bar,
    // this line does not touch its end column, because the pen reaches left and not right.
    m_dc.LineTo(9, 14);
    const auto pic = Picture();
    EXPECT_EQ(pic[1], "....................");
    for (int y = 2; y <= 10; ++y)
        EXPECT_EQ(pic[y].substr(0, 8), "....##..") << "row " << y;
    EXPECT_EQ(pic[11].substr(0, 8), "........");
    EXPECT_EQ(pic[12].substr(0, 10), "..........");
    EXPECT_EQ(pic[13].substr(0, 10), ".########.");
    EXPECT_EQ(pic[14].substr(0, 10), ".########.");
    EXPECT_EQ(pic[15].substr(0, 10), "..........");
}

// The points (3, 3) to (7, 7) each paint their square, and neighbours overlap in one pixel. Row 3
// gets columns 2 and 3 from the first point and 3 and 4 from the second, three in all; rows 2 and
// 7 belong to one square each and have two.
TEST_F(LineSurface, WidthTwoDiagonalIsTwoPixelsThick)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(3, 3);
    m_dc.LineTo(8, 8);
    const auto pic = Picture();
    EXPECT_EQ(pic[2].substr(0, 10), "..##......");
    EXPECT_EQ(pic[3].substr(0, 10), "..###.....");
    EXPECT_EQ(pic[6].substr(0, 10), ".....###..");
    EXPECT_EQ(pic[7].substr(0, 10), "......##..");
    EXPECT_EQ(pic[8].substr(0, 10), "..........");
}

TEST_F(LineSurface, DottedPenPaintsThreeOnThreeOffAndGapsFollowTheBackgroundMode)
{
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    CPen pen;
    ASSERT_TRUE(pen.Attach(ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &lb, 0, nullptr)));
    m_dc.SelectObject(&pen);
    // A third colour, so that a gap left alone reads 'o' and a gap painted with the background
    // colour reads '.'.
    m_dc.FillSolidRect(0, 0, 20, 20, RGB(7, 7, 7));

    m_dc.SetBkMode(TRANSPARENT);
    m_dc.MoveTo(0, 1);
    m_dc.LineTo(9, 1);
    m_dc.SetBkMode(OPAQUE);
    m_dc.SetBkColor(kPaper);
    m_dc.MoveTo(0, 3);
    // The pattern starts afresh with each line here: carried on after the nine pixels of the line
    // before, it would begin with a gap.
    m_dc.LineTo(9, 3);
    m_dc.MoveTo(12, 10);
    m_dc.LineTo(12, 0); // upwards: starts on its first point, row 10
    const auto pic = Picture();
    EXPECT_EQ(pic[1].substr(0, 10), "###ooo###o");
    EXPECT_EQ(pic[3].substr(0, 10), "###...###o");
    // From row 10 up: three ink, three gap, three ink, one gap at row 1, and the end point at row
    // 0 left untouched.
    const std::string upwards = "o.###...###"; // rows 0 to 10
    for (int y = 0; y <= 10; ++y)
        EXPECT_EQ(pic[y][12], upwards[y]) << "row " << y;
}

TEST_F(LineSurface, ExtCreatePenRejectsWhatItCannotDraw)
{
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    const DWORD custom[] = {2, 2};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_DOT, 3, &lb, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 2, custom), nullptr);
    // The same style, width and brush as the call before, without the custom dashes: those alone
    // made the difference.
    HPEN h = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // No CPen holds this handle, so the test deletes it itself.
    DeleteObject(h);
}

TEST_F(LineSurface, LinesAreClippedToTheSurfaceAndTheClipRegion)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(-50, -40);
    m_dc.LineTo(70, 90); // far outside on both ends: no crash, only in-surface pixels
    // The line only cuts the lower left corner, coming in near row 14 and leaving near column 5,
    // so a loose lower bound is enough.
    EXPECT_GT(CountInk(), 10);

    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    CPen thin;
    thin.CreatePen(PS_SOLID, 1, kInk);
    m_dc.SelectObject(&thin);
    CRgn rgn;
    // The right edge is exclusive: columns 5 to 9 can be painted.
    rgn.CreateRectRgn(5, 0, 10, 20);
    EXPECT_EQ(m_dc.SelectClipRgn(&rgn), SIMPLEREGION);
    m_dc.MoveTo(0, 4);
    m_dc.LineTo(20, 4);
    EXPECT_EQ(m_dc.GetPixel(4, 4), CLR_INVALID); // outside the clip area
    // Must come before the picture is read, or the pixels outside the region would come back as
    // CLR_INVALID and show as 'o'.
    m_dc.SelectClipRgn(nullptr);
    EXPECT_EQ(Picture()[4], ".....#####..........");
}

TEST_F(LineSurface, PolylineDrawsWhatItsLineToCallsWouldAndKeepsTheCurrentPoint)
{
    // Runs along a row and a column, a turn back along a row, lines off the
    // surface and back.
    const POINT points[] = {{1, 1}, {3, 1}, {6, 1}, {6, 4}, {6, 6}, {3, 6}, {8, 6}, {8, 9}, {1, 9}, {1, 30}, {18, 3}};
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(points[0].x, points[0].y);
    for (const POINT& pt : points)
        m_dc.LineTo(pt.x, pt.y);
    const auto byLineTo = Picture();
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(15, 15);
    EXPECT_TRUE(m_dc.Polyline(points, static_cast<int>(std::size(points))));
    EXPECT_EQ(Picture(), byLineTo);
    EXPECT_EQ(m_dc.GetCurrentPosition().x, 15);
    EXPECT_EQ(m_dc.GetCurrentPosition().y, 15);
    EXPECT_FALSE(m_dc.Polyline(points, 1));
}

// A line that starts or ends far off the surface puts the same pixels on it
// as the same line on a surface large enough to hold it all: skipping the
// steps outside must keep every visible step's place and its dot phase.
TEST(LineClipping, LinesReachingFarOutsideMatchTheWholeLineCut)
{
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case lines[] = {{-170, 3, 185, 17},   {10, -180, 12, 190}, {-150, -140, 160, 175}, {19, 5, -177, 9},
                          {5, 190, 14, -2},     {-60, 10, 80, 10},   {7, -190, 7, 150},      {-183, 181, 177, -176},
                          {-40, 200, 45, -195}, {3, 4, 196, 15}};
    struct Pen {
        int width;
        bool dotted;
    };
    const Pen pens[] = {{1, false}, {2, false}, {3, false}, {1, true}};
    constexpr int kSmall = 20;
    constexpr int kShift = 200; // where the small surface lies on the large one
    for (const Pen& p : pens) {
        for (const Case& c : lines) {
            SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " width "
                                            << p.width << (p.dotted ? " dotted" : ""));
            CDC small, large;
            CBitmap bmpSmall, bmpLarge;
            ASSERT_TRUE(small.CreateCompatibleDC(nullptr) && large.CreateCompatibleDC(nullptr));
            ASSERT_TRUE(bmpSmall.CreateCompatibleBitmap(&small, kSmall, kSmall));
            ASSERT_TRUE(bmpLarge.CreateCompatibleBitmap(&large, 2 * kShift + kSmall, 2 * kShift + kSmall));
            small.SelectObject(&bmpSmall);
            large.SelectObject(&bmpLarge);
            small.FillSolidRect(0, 0, kSmall, kSmall, kPaper);
            large.FillSolidRect(0, 0, 2 * kShift + kSmall, 2 * kShift + kSmall, kPaper);
            LOGBRUSH lb{BS_SOLID, kInk, 0};
            CPen penSmall, penLarge;
            if (p.dotted) {
                penSmall.Attach(ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &lb, 0, nullptr));
                penLarge.Attach(ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &lb, 0, nullptr));
            } else {
                penSmall.CreatePen(PS_SOLID, p.width, kInk);
                penLarge.CreatePen(PS_SOLID, p.width, kInk);
            }
            small.SelectObject(&penSmall);
            large.SelectObject(&penLarge);
            for (CDC* dc : {&small, &large})
                dc->SetBkColor(RGB(1, 2, 3)); // the dots' gaps show
            small.MoveTo(c.x0, c.y0);
            small.LineTo(c.x1, c.y1);
            large.MoveTo(c.x0 + kShift, c.y0 + kShift);
            large.LineTo(c.x1 + kShift, c.y1 + kShift);
            for (int y = 0; y < kSmall; ++y)
                for (int x = 0; x < kSmall; ++x)
                    ASSERT_EQ(small.GetPixel(x, y), large.GetPixel(x + kShift, y + kShift)) << x << "," << y;
        }
    }
}

// A steep trace segment is a span down each of its two columns; the two
// spans meet halfway, as the stepping puts them.
TEST_F(LineSurface, SteepSegmentIsOneSpanPerColumn)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kInk);
    m_dc.SelectObject(&pen);
    m_dc.FillSolidRect(0, 0, 20, 20, kPaper);
    m_dc.MoveTo(4, 2);
    m_dc.LineTo(5, 12);
    m_dc.MoveTo(11, 17);
    m_dc.LineTo(12, 8);
    const auto pic = Picture();
    for (int y = 0; y < 20; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pic[y][4], y >= 2 && y <= 6 ? '#' : '.');
        EXPECT_EQ(pic[y][5], y >= 7 && y <= 11 ? '#' : '.');
        EXPECT_EQ(pic[y][11], y >= 13 && y <= 17 ? '#' : '.');
        EXPECT_EQ(pic[y][12], y >= 9 && y <= 12 ? '#' : '.');
    }
    EXPECT_EQ(CountInk(), 19);
}

// Lines well inside a surface, of solid pens 1 to 3 wide, against the steps
// the painter's header states: step i of n (the length along the longer
// axis, m along the shorter) lies i pixels along the longer axis and
// floor((2·m·i + n) / (2·n)) along the shorter, its w × w nib reaching w / 2
// pixels left of and above it; the end point left out.
TEST(LineSteps, SolidLinesInsideLieOnTheStatedSteps)
{
    constexpr int kSize = 64;
    uint32_t seed = 2024;
    auto next = [&](int nRange) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(nRange));
    };
    for (int width = 1; width <= 3; ++width) {
        CDC dc;
        CBitmap bmp;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, kSize, kSize));
        dc.SelectObject(&bmp);
        CPen pen;
        ASSERT_TRUE(pen.CreatePen(PS_SOLID, width, kInk));
        dc.SelectObject(&pen);
        for (int nLine = 0; nLine < 300; ++nLine) {
            // Steep, shallow, diagonal, flat and single-step lines alike,
            // ends 4 pixels or more from the edges.
            const int x0 = 4 + next(kSize - 8), y0 = 4 + next(kSize - 8);
            int x1 = 4 + next(kSize - 8), y1 = 4 + next(kSize - 8);
            if (nLine % 5 == 1)
                x1 = std::clamp(x0 + next(3) - 1, 4, kSize - 5);
            if (nLine % 5 == 2)
                y1 = y0;
            if (x1 == x0 && y1 == y0)
                continue;
            dc.FillSolidRect(0, 0, kSize, kSize, kPaper);
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
            std::vector<bool> expected(kSize * kSize, false);
            const int dx = x1 - x0, dy = y1 - y0;
            const bool bXMajor = std::abs(dx) >= std::abs(dy);
            const long long n = std::max(std::abs(dx), std::abs(dy)), m = std::min(std::abs(dx), std::abs(dy));
            const int sp = (bXMajor ? dx : dy) < 0 ? -1 : 1, sq = (bXMajor ? dy : dx) < 0 ? -1 : 1;
            for (long long i = 0; i < n; ++i) {
                const long long off = (2 * m * i + n) / (2 * n);
                const int p = static_cast<int>((bXMajor ? x0 : y0) + sp * i);
                const int q = static_cast<int>((bXMajor ? y0 : x0) + sq * off);
                const int px = bXMajor ? p : q, py = bXMajor ? q : p;
                for (int a = 0; a < width; ++a)
                    for (int b = 0; b < width; ++b)
                        expected[(py - width / 2 + a) * kSize + (px - width / 2 + b)] = true;
            }
            SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " -> " << x1 << "," << y1 << " width " << width);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    ASSERT_EQ(dc.GetPixel(x, y), expected[y * kSize + x] ? kInk : kPaper) << x << "," << y;
        }
    }
}

} // namespace
