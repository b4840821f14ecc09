// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum view: which bins each bar shows, bar heights, the DC bin, the
// read-out and the rate it uses.
#include "tests/views/ViewFixture.h"

#include "views/Reflect.h"

#include <array>
#include <set>
#include <string>

namespace {

constexpr COLORREF kTrace = RGB(75, 230, 20);

class ReflectTest : public ViewTest {
  protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The host's layout in a 700 × 450 area: a plot 600 wide, 227 high.
        m_view = std::make_unique<CReflect>();
        m_view->Create(WS_CHILD | WS_VISIBLE, RECT{47, 155, 653, 416}, m_pHost.get(), 1000);
        ASSERT_NE(m_view->m_hWnd, nullptr);
        ASSERT_EQ(m_view->m_rcPlot.right, 600);
        ASSERT_EQ(m_view->m_rcPlot.bottom, 227);
    }
    void TearDown() override { m_view.reset(); }

    // The columns of the layer with bar colour in a row.
    std::vector<int> BarColumns(int y)
    {
        std::vector<int> cols;
        for (int x = 0; x < 600; ++x)
            if (m_view->m_dcTrace.GetPixel(x, y) == kTrace)
                cols.push_back(x);
        return cols;
    }
    // The top row of the bar colour in a column, or -1.
    int BarTop(int x)
    {
        for (int y = 0; y < 223; ++y)
            if (m_view->m_dcTrace.GetPixel(x, y) == kTrace)
                return y;
        return -1;
    }

    std::unique_ptr<CReflect> m_view;
    std::array<double, 1024> m_power{};
};

TEST_F(ReflectTest, EachBinFeedsOneBarAndColumn99StaysEmpty)
{
    // One bin at a time carries all the power: exactly one full bar shows.
    // A width-2 bar at x covers columns x − 1 and x.
    std::vector<int> barOfBin(1024, -1);
    for (int k = 1; k < 1024; ++k) {
        m_power.fill(0.0);
        m_power[k] = 1.0;
        m_view->DrawSpectrum(m_power.data(), 1024, k);
        const std::vector<int> cols = BarColumns(100);
        ASSERT_FALSE(cols.empty()) << "bin " << k;
        ASSERT_LE(cols.size(), 2u) << "bin " << k;
        barOfBin[k] = cols.size() == 2 ? cols[1] : (cols[0] == 0 ? 0 : 600);
        ASSERT_GE(barOfBin[k], barOfBin[k - 1]) << "bin " << k;
        ASSERT_EQ(BarTop(barOfBin[k] == 600 ? 599 : barOfBin[k]), 2) << "bin " << k;
    }
    auto binsOf = [&](int x) {
        std::pair<int, int> r{-1, -1};
        for (int k = 1; k < 1024; ++k)
            if (barOfBin[k] == x) {
                if (r.first < 0)
                    r.first = k;
                r.second = k;
            }
        return r;
    };
    EXPECT_EQ(binsOf(0), std::make_pair(1, 5));
    EXPECT_EQ(binsOf(6), std::make_pair(6, 16));
    EXPECT_EQ(binsOf(72), std::make_pair(127, 137));
    EXPECT_EQ(binsOf(96), std::make_pair(168, 178));
    EXPECT_EQ(binsOf(120), std::make_pair(209, 219));
    EXPECT_EQ(binsOf(588), std::make_pair(1008, 1017));
    EXPECT_EQ(binsOf(600), std::make_pair(1018, 1023));
    EXPECT_EQ(binsOf(594), std::make_pair(-1, -1)); // column 99
    // Bars stand every 6 pixels, 0 to 588, and at 600.
    std::set<int> positions(barOfBin.begin() + 1, barOfBin.end());
    std::set<int> want;
    for (int c = 0; c <= 98; ++c)
        want.insert(6 * c);
    want.insert(600);
    EXPECT_EQ(positions, want);
}

TEST_F(ReflectTest, BarHeightsScaleToThePeakAndTheDcBinCountsOnlyBelowIt)
{
    // DC stronger than the peak: left out of column 0, which shows bin 2.
    m_power.fill(0.0);
    m_power[0] = 10.0;
    m_power[2] = 0.5;
    m_power[50] = 1.0;
    m_view->DrawSpectrum(m_power.data(), 1024, 50);
    const int half = static_cast<int>(0.5 * 227 + 2.0);
    EXPECT_EQ(BarTop(0), half);
    EXPECT_EQ(BarTop(30), 2); // bin 50 is in column 5
    // DC weaker than the peak: it counts.
    m_power[0] = 0.8;
    m_view->DrawSpectrum(m_power.data(), 1024, 50);
    EXPECT_EQ(BarTop(0), static_cast<int>((1.0 - 0.8) * 227 + 2.0));
    // Bins past the spectrum's end are not read.
    m_power.fill(0.0);
    m_power[3] = 1.0;
    m_power[16] = 1.0;
    m_view->DrawSpectrum(m_power.data(), 16, 3);
    EXPECT_EQ(BarTop(0), 2);
    EXPECT_EQ(BarTop(6), -1);
    // A peak bin that is not the largest: bars stop at the top, no overflow.
    m_power[3] = 1e-300;
    m_power[2] = 1e300;
    m_view->DrawSpectrum(m_power.data(), 16, 3);
    EXPECT_EQ(BarTop(0), 2);
}

TEST_F(ReflectTest, AToneDrawsAFullBarAndTheNextBufferReplacesIt)
{
    const auto first = ToneAtBin(64);
    m_view->ShowSpectrum(first.data(), AUDIO_BUFFER_BYTES);
    const std::vector<int> firstCols = BarColumns(2);
    ASSERT_EQ(firstCols.size(), 2u);
    EXPECT_TRUE(BarColumns(1).empty());
    const std::string readout = m_view->m_wndCaption.m_strReadout.Str();
    EXPECT_NE(readout.find("频率：1500Hz"), std::string::npos) << readout;

    const auto quiet = ToneAtBin(400, 300.0);
    m_view->ShowSpectrum(quiet.data(), AUDIO_BUFFER_BYTES);
    const std::vector<int> cols = BarColumns(2);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_NE(cols, firstCols);
    for (int y = 0; y < 223; ++y)
        for (int x : firstCols)
            ASSERT_NE(m_view->m_dcTrace.GetPixel(x, y), kTrace) << x << "," << y;

    // A silent buffer draws no bar at all.
    const auto silent = Constant(0);
    m_view->ShowSpectrum(silent.data(), AUDIO_BUFFER_BYTES);
    EXPECT_TRUE(BarColumns(222).empty());
}

TEST_F(ReflectTest, TheReadOutUsesTheRateOfTheDisplayedSide)
{
    const auto tone = ToneAtBin(64);
    g_pAudioManager->SetFormat(AUDIO_DIR_PLAY, 5); // playback at 8000 Hz
    m_view->ShowSpectrum(tone.data(), AUDIO_BUFFER_BYTES);
    EXPECT_NE(m_view->m_wndCaption.m_strReadout.Str().find("频率：1500Hz"), std::string::npos);
    g_pAudioManager->m_nShowSource = AUDIO_DIR_PLAY;
    m_view->ShowSpectrum(tone.data(), AUDIO_BUFFER_BYTES);
    EXPECT_NE(m_view->m_wndCaption.m_strReadout.Str().find("频率：250Hz"), std::string::npos)
        << m_view->m_wndCaption.m_strReadout.Str();
}

TEST_F(ReflectTest, BuffersTheAnalysisCannotTakeChangeNothing)
{
    const auto tone = ToneAtBin(64);
    m_view->ShowSpectrum(tone.data(), AUDIO_BUFFER_BYTES);
    const CString before = m_view->m_wndCaption.m_strReadout;
    const std::vector<int> cols = BarColumns(2);
    m_view->ShowSpectrum(tone.data(), 8190);
    m_view->ShowSpectrum(nullptr, AUDIO_BUFFER_BYTES);
    m_view->DrawSpectrum(m_power.data(), 1024, 1024);
    m_view->DrawSpectrum(nullptr, 1024, 0);
    EXPECT_TRUE(m_view->m_wndCaption.m_strReadout == before);
    EXPECT_EQ(BarColumns(2), cols);
}

} // namespace
