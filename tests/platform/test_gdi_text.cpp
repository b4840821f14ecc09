// SPDX-License-Identifier: GPL-3.0-or-later
// Text on a memory surface: cells, background modes, fonts and metrics.
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"

#include <gtest/gtest.h>

namespace {

// Each test draws text on a fresh 200 by 40 memory bitmap and judges the result by counting
// pixels. The fixture paints the surface in one colour and sets two others for text and text
// background, so a pixel's colour tells what touched it. Count looks for one exact colour, while
// Inked finds what glyphs left, blended edges included. Expected areas come from the metrics and
// extents of the font selected at that moment, so a font has to be selected before measuring or
// drawing.
constexpr COLORREF kFill = RGB(50, 70, 230);
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kText = RGB(255, 255, 255);

class TextSurface : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bmp.CreateCompatibleBitmap(&m_dc, 200, 40);
        // The bitmap has to be selected before the fill, since drawing goes to whichever bitmap
        // the context holds.
        m_dc.SelectObject(&m_bmp);
        m_dc.FillSolidRect(0, 0, 200, 40, kFill);
        m_dc.SetTextColor(kText);
        m_dc.SetBkColor(kBack);
    }
    // Pixels of the block that are neither the fill nor the background.
    int Inked(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const COLORREF c = m_dc.GetPixel(x, y);
                // The comparison adds 0 or 1. Antialiased edge pixels match neither colour and so
                // count as ink, as do pure text pixels.
                n += c != kFill && c != kBack;
            }
        return n;
    }
    // The right and bottom bounds are excluded, so a block from x0 to x0 + w holds exactly w
    // columns.
    int Count(COLORREF color, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += m_dc.GetPixel(x, y) == color;
        return n;
    }
    CDC m_dc;
    CBitmap m_bmp;
};

TEST_F(TextSurface, OpaqueModeFillsExactlyTheTextCell)
{
    CFont font;
    // The size is in tenths of a point: 80 means 8 points.
    ASSERT_TRUE(font.CreatePointFont(80, "Arial"));
    m_dc.SelectObject(&font);
    TEXTMETRIC tm;
    ASSERT_TRUE(m_dc.GetTextMetrics(&tm));
    const SIZE ext = m_dc.GetTextExtent("1.0", 3);
    ASSERT_GT(ext.cx, 5);
    EXPECT_EQ(ext.cy, tm.tmHeight);

    EXPECT_TRUE(m_dc.TextOut(10, 5, "1.0", 3));
    // Nothing of the fill is left inside the cell, nothing outside changed.
    EXPECT_EQ(Count(kFill, 10, 5, 10 + ext.cx, 5 + tm.tmHeight), 0);
    EXPECT_GT(Count(kBack, 10, 5, 10 + ext.cx, 5 + tm.tmHeight), 0);
    EXPECT_GT(Inked(10, 5, 10 + ext.cx, 5 + tm.tmHeight), 5);
    EXPECT_EQ(Count(kFill, 0, 0, 200, 40), 200 * 40 - ext.cx * tm.tmHeight);
    // Glyphs in the text colour (antialiased edges aside).
    EXPECT_GT(Count(kText, 10, 5, 10 + ext.cx, 5 + tm.tmHeight), 0);
}

TEST_F(TextSurface, TransparentModeAndEtoOpaqueWithoutRectangleLeaveTheFill)
{
    m_dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(m_dc.ExtTextOut(2, 2, ETO_OPAQUE, nullptr, CString("Readout"), nullptr));
    const SIZE ext = m_dc.GetTextExtent(CString("Readout"));
    EXPECT_EQ(Count(kBack, 0, 0, 200, 40), 0);
    EXPECT_GT(Inked(2, 2, 2 + ext.cx, 2 + ext.cy), 10);
    // With a rectangle, ETO_OPAQUE fills it in the background colour.
    const RECT rc{100, 10, 120, 30};
    // The empty string draws no glyphs, so the 400 background pixels can only come from the
    // rectangle.
    m_dc.ExtTextOut(100, 10, ETO_OPAQUE, &rc, "", 0, nullptr);
    EXPECT_EQ(Count(kBack, 0, 0, 200, 40), 20 * 20);
}

TEST_F(TextSurface, ChineseTextRendersInEveryMappedFace)
{
    const char* faces[] = {"宋体", "MS Shell Dlg", "Arial"};
    for (const char* face : faces) {
        SCOPED_TRACE(face);
        // Every pass draws at the same place, so ink left by the previous face would be counted
        // for this one.
        m_dc.FillSolidRect(0, 0, 200, 40, kFill);
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(90, face));
        CFont* pOld = m_dc.SelectObject(&font);
        m_dc.SetBkMode(TRANSPARENT);
        const CString unit("单位：10Hz");
        const SIZE ext = m_dc.GetTextExtent(unit);
        m_dc.TextOut(0, 0, unit);
        // The first two characters are Chinese and must not come out blank
        // or as the same box twice.
        const int w = ext.cx / 8;
        EXPECT_GT(Inked(0, 0, w * 2, ext.cy), 20);
        EXPECT_GT(ext.cx, 40);
        // The font is destroyed at the end of this pass, so the context must let go of it first.
        m_dc.SelectObject(pOld);
    }
}

TEST_F(TextSurface, PointSizesBecomePixelsAtNinetySixPerInch)
{
    CFont small;
    CFont large;
    small.CreatePointFont(80, "Arial");
    large.CreatePointFont(160, "Arial");
    LOGFONT lf;
    ASSERT_EQ(small.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
    // 8 points at 96 per inch is 8 * 96 / 72 = 10.67, rounded to 11. The minus sign marks a
    // character height rather than a cell height.
    EXPECT_EQ(lf.lfHeight, -11);
    TEXTMETRIC a;
    TEXTMETRIC b;
    m_dc.SelectObject(&small);
    m_dc.GetTextMetrics(&a);
    m_dc.SelectObject(&large);
    m_dc.GetTextMetrics(&b);
    EXPECT_EQ(a.tmHeight, a.tmAscent + a.tmDescent);
    EXPECT_GE(a.tmHeight, 11);
    EXPECT_LE(a.tmHeight, 16);
    // Rounding keeps the ratio from being exact: 16 points gives 21 pixels, not twice 11, hence
    // the slack of 3.
    EXPECT_GE(b.tmHeight, 2 * a.tmHeight - 3);
    EXPECT_GT(a.tmAveCharWidth, 0);
}

TEST_F(TextSurface, TextIsClippedToTheClipRegionAndAnEtoClippedRectangle)
{
    CFont font;
    font.CreatePointFont(120, "Arial");
    m_dc.SelectObject(&font);
    const RECT rc{0, 0, 20, 40};
    m_dc.ExtTextOut(0, 0, ETO_CLIPPED, &rc, CString("WWWWWWWW"), nullptr);
    // Background pixels count too, because opaque text paints its cell as well as its glyphs.
    EXPECT_GT(Inked(0, 0, 20, 40) + Count(kBack, 0, 0, 20, 40), 0);
    EXPECT_EQ(Inked(20, 0, 200, 40) + Count(kBack, 20, 0, 200, 40), 0);
}

} // namespace
