// SPDX-License-Identifier: GPL-3.0-or-later
// Both views laid out as the host lays them out, one known buffer shown, the
// picture saved as views.png in the test's build folder for a look by eye.
#include "tests/views/ViewFixture.h"

#include "views/Reflect.h"

#include <string>

namespace {

constexpr COLORREF kTrace = RGB(75, 230, 20);
constexpr COLORREF kFill = RGB(50, 70, 230);

TEST_F(ViewTest, BothViewsShowAToneAsTheHostLaysThemOut)
{
    CWaveShow wave;
    CReflect spectrum;
    wave.Create(WS_CHILD | WS_VISIBLE, RECT{47, 6, 653, 150}, m_pHost.get(), 1000);
    spectrum.Create(WS_CHILD | WS_VISIBLE, RECT{47, 155, 653, 416}, m_pHost.get(), 1000);
    spectrum.SetScale(0.0f, static_cast<float>(48000 * 0.5 / 100.0));
    // 1500 Hz at 48000 Hz on the left (bin 64), silence on the right.
    const auto buf = ToneAtBin(64);
    wave.DrawTrace(buf.data(), AUDIO_BUFFER_BYTES);
    spectrum.ShowSpectrum(buf.data(), AUDIO_BUFFER_BYTES);
    Pump();
    const std::string png = (s_outputDir / "views.png").string();
    ASSERT_TRUE(SaveWindowToPng(m_pHost.get(), png.c_str()));
    EXPECT_TRUE(std::filesystem::exists(png));

    // Waveform: W 600, Hp 110; the trace crosses the centre row 55 and swings
    // by 10000 / 65536 × 110 = 16 rows (on the right channel's columns it
    // stays on the centre).
    EXPECT_EQ(wave.m_rcPlot.right, 600);
    EXPECT_EQ(wave.m_rcPlot.bottom, 110);
    int above = 0;
    int below = 0;
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 106; ++y)
            if (GetScreenPixel(&wave, x, y) == kTrace) {
                above += y < 54 - 10;
                below += y > 55 + 10;
                ASSERT_GE(y, 55 - 17 - 1);
                ASSERT_LE(y, 55 + 17);
            }
    EXPECT_GT(above, 20);
    EXPECT_GT(below, 20);
    // Spectrum: Hp 227; one full bar (bin 64, column 6 at x = 36) reaching
    // row 2, nothing else above the lower half.
    EXPECT_EQ(spectrum.m_rcPlot.bottom, 227);
    EXPECT_EQ(GetScreenPixel(&spectrum, 36, 2), kTrace);
    EXPECT_EQ(GetScreenPixel(&spectrum, 35, 2), kTrace);
    EXPECT_NE(GetScreenPixel(&spectrum, 36, 1), kTrace);
    for (int x = 0; x < 600; ++x) {
        if (x != 35 && x != 36) {
            ASSERT_NE(GetScreenPixel(&spectrum, x, 100), kTrace) << x;
        }
    }
    // Rulers below each plot, captions below them.
    EXPECT_FLOAT_EQ(spectrum.m_wndTimeLine.m_fTickValue, 240.0f);
    EXPECT_EQ(GetScreenPixel(&wave.m_wndTimeLine, 300, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetScreenPixel(&spectrum.m_wndCaption, 300, 17), kFill);
    EXPECT_NE(spectrum.m_wndCaption.m_strReadout.Str().find("频率：1500Hz"), std::string::npos);
    EXPECT_EQ(wave.m_wndCaption.m_strReadout.Str().rfind("最大值为：", 0), 0u);
}

} // namespace
