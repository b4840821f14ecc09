// SPDX-License-Identifier: GPL-3.0-or-later
// Block copies, pattern fills, clip regions and object selection on memory
// surfaces.
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"
#include "platform/gdi/PixelSurface.h"

#include <gtest/gtest.h>

namespace {

struct Layer {
    explicit Layer(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
    }
    CDC dc;
    CBitmap bmp;
};

TEST(GdiBlit, BitBltCopiesOnlyWhatTheSourceHolds)
{
    Layer src(10, 6);
    Layer dst(10, 10);
    src.dc.FillSolidRect(0, 0, 10, 6, RGB(0, 255, 0));
    dst.dc.FillSolidRect(0, 0, 10, 10, RGB(9, 9, 9));
    // Ten rows asked for, six exist: the four below stay as they were.
    EXPECT_TRUE(dst.dc.BitBlt(0, 0, 10, 10, &src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.dc.GetPixel(0, 5), RGB(0, 255, 0));
    EXPECT_EQ(dst.dc.GetPixel(9, 5), RGB(0, 255, 0));
    EXPECT_EQ(dst.dc.GetPixel(0, 6), RGB(9, 9, 9));
    EXPECT_EQ(dst.dc.GetPixel(9, 9), RGB(9, 9, 9));
}

TEST(GdiBlit, BitBltIsClippedAtEverySide)
{
    Layer src(4, 4);
    Layer dst(6, 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.dc.SetPixel(x, y, RGB(x * 10, y * 10, 1));
    dst.dc.FillSolidRect(0, 0, 6, 6, RGB(0, 0, 0));
    // Source starting left of and above its surface, destination partly
    // right of and below its own.
    dst.dc.BitBlt(4, 4, 4, 4, &src.dc, -1, -1, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(4, 4), RGB(0, 0, 0)); // from (-1,-1): nothing there
    EXPECT_EQ(dst.dc.GetPixel(5, 5), RGB(0, 0, 1)); // from (0,0)
    EXPECT_EQ(dst.dc.GetPixel(5, 4), RGB(0, 0, 0)); // from (0,-1)
    dst.dc.BitBlt(-2, -1, 4, 4, &src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(20, 10, 1));
    EXPECT_EQ(dst.dc.GetPixel(1, 2), RGB(30, 30, 1));
    EXPECT_EQ(dst.dc.GetPixel(2, 0), RGB(0, 0, 0));
    // Unknown raster operations are refused.
    EXPECT_FALSE(dst.dc.BitBlt(0, 0, 4, 4, &src.dc, 0, 0, 0x00EE0086));
}

TEST(GdiBlit, OverlappingCopyWithinOneSurfaceMovesTheBlockIntact)
{
    Layer l(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            l.dc.SetPixel(x, y, RGB(x, y, 0));
    l.dc.BitBlt(1, 1, 6, 6, &l.dc, 0, 0, SRCCOPY);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
            ASSERT_EQ(l.dc.GetPixel(x, y), RGB(x - 1, y - 1, 0)) << x << "," << y;
}

TEST(GdiBlit, PatBltUsesTheSelectedBrushAndSelectObjectHandsBackThePrevious)
{
    Layer l(5, 5);
    CBrush red(RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CBrush* pStock = l.dc.SelectObject(&red);
    ASSERT_NE(pStock, nullptr);
    EXPECT_EQ(l.dc.SelectObject(&blue), &red);
    EXPECT_EQ(l.dc.SelectObject(&red), &blue);
    l.dc.PatBlt(1, 1, 2, 2, PATCOPY);
    EXPECT_EQ(l.dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(l.dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(l.dc.GetPixel(3, 3), RGB(0, 0, 0));
    // Back to the stock brush: white.
    l.dc.SelectObject(pStock);
    l.dc.PatBlt(0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(l.dc.GetPixel(0, 0), RGB(255, 255, 255));
    // An object without a handle cannot be selected.
    CBrush empty;
    EXPECT_EQ(l.dc.SelectObject(&empty), nullptr);
}

TEST(GdiBlit, DeletingASelectedObjectLeavesTheContextUsable)
{
    Layer l(4, 4);
    {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        l.dc.SelectObject(&pen);
    }
    l.dc.MoveTo(0, 0);
    EXPECT_TRUE(l.dc.LineTo(3, 0));
    EXPECT_EQ(l.dc.GetPixel(1, 0), RGB(1, 2, 3));
    {
        CBitmap other;
        other.CreateCompatibleBitmap(&l.dc, 2, 2);
        l.dc.SelectObject(&other);
    }
    RECT rc;
    EXPECT_EQ(l.dc.GetClipBox(&rc), SIMPLEREGION);
    EXPECT_EQ(rc.right, 2);
    EXPECT_EQ(l.dc.GetPixel(1, 1), RGB(0, 0, 0));
}

TEST(GdiBlit, ClipBoxFollowsTheBitmapAndTheClipRegion)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    RECT rc;
    EXPECT_EQ(dc.GetClipBox(&rc), SIMPLEREGION); // the 1 × 1 starting bitmap
    EXPECT_EQ(rc.right, 1);
    CBitmap bmp;
    EXPECT_FALSE(bmp.CreateCompatibleBitmap(&dc, 0, 10));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 30, 20));
    dc.SelectObject(&bmp);
    dc.GetClipBox(&rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 30);
    EXPECT_EQ(rc.bottom, 20);
    CRgn rgn;
    rgn.CreateRectRgn(20, 5, 40, 15);
    dc.SelectClipRgn(&rgn);
    dc.GetClipBox(&rc);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 5);
    EXPECT_EQ(rc.right, 30);
    EXPECT_EQ(rc.bottom, 15);
    // Filling the clip box fills exactly it.
    CBrush b(RGB(5, 6, 7));
    dc.FillRect(&rc, &b);
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(20, 5), RGB(5, 6, 7));
    EXPECT_EQ(dc.GetPixel(19, 5), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 15), RGB(0, 0, 0));
}

// Debug builds, the sanitizer build among them, stop at a pixel access off
// its surface, so every drawing test run there also shows that no drawing
// strays; the edges themselves are fine.
TEST(GdiSurfaceDeathTest, AccessOffTheSurfaceStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "bounds are checked in debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CPixelSurface s(4, 3, 7);
    EXPECT_EQ(s.Row(2)[3], 7u);
    EXPECT_EQ(*s.Pixels(0, 0, 4), 7u);
    EXPECT_DEATH(s.Row(3), "");
    EXPECT_DEATH(s.Row(-1), "");
    EXPECT_DEATH(s.Pixels(4, 0), "");
    EXPECT_DEATH(s.Pixels(-1, 1), "");
    EXPECT_DEATH(s.Pixels(2, 2, 3), "");
#endif
}

} // namespace
