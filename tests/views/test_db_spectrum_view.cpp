// SPDX-License-Identifier: GPL-3.0-or-later
// The dB spectrum view's picture against the mapping its header states: where
// a tone's peak and its marker land, the level grid's rows, the log axis'
// decade lines, and the cursor's read-out.
#include "tests/views/ViewFixture.h"

#include "views/DbSpectrumView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kSize = 8192;

class DbSpectrumViewTest : public ViewTest {
  protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        m_view = std::make_unique<CDbSpectrumView>();
        ASSERT_TRUE(m_view->Create(RECT{0, 0, 600, 300}, m_pHost.get(), 1000));
        // Client 600 × 300: the plot is 52..589 across, 18..281 down.
        const RECT rc = m_view->PlotRect();
        ASSERT_EQ(rc.left, 52);
        ASSERT_EQ(rc.right, 590);
        ASSERT_EQ(rc.top, 18);
        ASSERT_EQ(rc.bottom, 282);
        m_view->SetScale(0, 120);
        m_view->SetAxis(false, 0, kRate / 2);
    }
    void TearDown() override { m_view.reset(); }

    // A tone of the given level (dBFS) through a Blackman-Harris transform.
    void ShowTone(double dHz, double dDbfs)
    {
        DbSpectrum::Settings s;
        s.size = kSize;
        ASSERT_TRUE(m_spectrum.SetSettings(s));
        std::vector<float> x(kSize);
        for (int i = 0; i < kSize; ++i)
            x[static_cast<size_t>(i)] =
                static_cast<float>(std::pow(10.0, dDbfs / 20.0) * std::sin(2 * M_PI * dHz * i / kRate));
        ASSERT_TRUE(m_spectrum.Update(x.data(), kRate));
        m_view->ShowSpectrum(m_spectrum);
    }

    COLORREF At(int x, int y) { return m_view->m_dcLayer.GetPixel(x, y); }

    // The top-left corners of the places in a block of the layer where a
    // text stands in the view's font and this colour on the background,
    // every pixel of its box alike and 2 pixels of background either side
    // (a text inside a longer one is not found); and the box's size.
    std::vector<POINT> FindText(const char* pszText, COLORREF color, const RECT& block, SIZE* pSize = nullptr)
    {
        constexpr int kPad = 2;
        Reference ref(200, 40, CDbSpectrumView::kBackColor);
        CFont font;
        font.CreatePointFont(80, "Arial");
        ref.dc.SelectObject(&font);
        ref.dc.SetBkMode(TRANSPARENT);
        ref.dc.SetTextColor(color);
        ref.dc.TextOut(kPad, 0, pszText);
        const SIZE size = ref.dc.GetTextExtent(pszText);
        if (pSize != nullptr)
            *pSize = size;
        const int w = size.cx + 2 * kPad, h = size.cy;
        std::vector<COLORREF> want(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                want[static_cast<size_t>(y * w + x)] = ref.dc.GetPixel(x, y);
        std::vector<POINT> found;
        for (int y0 = block.top; y0 + h <= block.bottom; ++y0)
            for (int x0 = block.left - kPad; x0 + w <= block.right + kPad; ++x0) {
                bool bSame = true;
                for (int y = 0; y < h && bSame; ++y)
                    for (int x = 0; x < w && bSame; ++x) {
                        const int px = x0 + x, py = y0 + y;
                        // Off the layer counts as background.
                        const bool bOn = px >= 0 && py >= 0 && px < 600 && py < 300;
                        bSame =
                            (bOn ? At(px, py) : CDbSpectrumView::kBackColor) == want[static_cast<size_t>(y * w + x)];
                    }
                if (bSame)
                    found.push_back(POINT{x0 + kPad, y0});
            }
        return found;
    }

    // The highest row of a colour in the plot, and its column.
    POINT Highest(COLORREF color)
    {
        for (int y = 18; y < 282; ++y)
            for (int x = 52; x < 590; ++x)
                if (At(x, y) == color)
                    return POINT{x, y};
        return POINT{-1, -1};
    }

    std::unique_ptr<CDbSpectrumView> m_view;
    DbSpectrum m_spectrum;
};

TEST_F(DbSpectrumViewTest, ToneDrawsItsPeakAndMarkerWhereTheScalePutsThem)
{
    struct Case {
        double hz, dbfs;
        bool log;
        int x, y; // from the header's mapping, worked out by hand
    };
    const Case cases[] = {
        // x = 52 + 6000 / 24000 * 537 = 186.25; y = 18 + 20 / 120 * 263 = 61.8
        {6000.0, -20.0, false, 186, 62},
        // x = 52 + 15000 / 24000 * 537 = 387.6; y = 18 + 50 / 120 * 263 = 127.6
        {15000.0, -50.0, false, 388, 128},
        // On bin 171 (1001.95 Hz), so that the level reads whole:
        // x = 52 + log10(1001.95 / 10) / log10(2400) * 537 = 369.9
        {171 * kRate / kSize, -20.0, true, 370, 62},
    };
    for (const Case& c : cases) {
        m_view->SetAxis(c.log, 10, kRate / 2);
        if (!c.log)
            m_view->SetAxis(false, 0, kRate / 2);
        ShowTone(c.hz, c.dbfs);
        const POINT peak = Highest(CDbSpectrumView::kTraceColor);
        EXPECT_EQ(peak.x, c.x) << c.hz;
        EXPECT_EQ(peak.y, c.y) << c.hz;
        // The marker's tip two rows above the peak.
        EXPECT_EQ(At(c.x, c.y - 2), CDbSpectrumView::kMarkerColor) << c.hz;
        CString expected;
        expected.Format("峰值 %.2f Hz  %.2f dBFS", c.hz, c.dbfs);
        EXPECT_EQ(std::string(m_view->PeakText().GetString()), std::string(expected.GetString()));
    }
}

TEST_F(DbSpectrumViewTest, CalibratedInputReadsInDbvOnTheSameScale)
{
    // 2 Vrms at full scale: dBV = dBFS + 6.02. A -20 dBFS tone is -13.98 dBV;
    // on a scale from +10 dBV over 120 dB it sits at
    // y = 18 + 23.98 / 120 * 263 = 70.6.
    m_view->SetScale(10, 120, "dBV", 20 * std::log10(2.0));
    ShowTone(6000.0, -20.0);
    const POINT peak = Highest(CDbSpectrumView::kTraceColor);
    EXPECT_EQ(peak.y, 71);
    EXPECT_EQ(std::string(m_view->PeakText().GetString()), "峰值 6000.00 Hz  -13.98 dBV");
}

TEST_F(DbSpectrumViewTest, LevelGridLinesAtTheScalesRows)
{
    struct Case {
        double top, range;
        std::vector<int> rows; // 18 + (top - level) / range * 263, rounded
    };
    const Case cases[] = {
        {0, 120, {18, 40, 62, 84, 106, 128, 150, 171, 193, 215, 237, 259, 281}},
        {-20, 60, {18, 62, 106, 150, 193, 237, 281}},
        {20, 160, {18, 51, 84, 117, 150, 182, 215, 248, 281}}, // every 20 dB
    };
    // A column between the vertical lines of the linear axis (2 kHz apart,
    // 44.75 pixels).
    const int x = 52 + 20;
    for (const Case& c : cases) {
        m_view->SetScale(c.top, c.range);
        int nGrid = 0;
        for (int y = 18; y < 282; ++y)
            nGrid += At(x, y) == CDbSpectrumView::kGridColor;
        EXPECT_EQ(nGrid, static_cast<int>(c.rows.size())) << c.range;
        for (int y : c.rows)
            EXPECT_EQ(At(x, y), CDbSpectrumView::kGridColor) << c.range << " dB, row " << y;
    }
}

TEST_F(DbSpectrumViewTest, LogAxisDecadeLinesWhereLog10PutsThem)
{
    m_view->SetAxis(true, 20, 20000);
    // x = 52 + log10(f / 20) / 3 * 537: 100 Hz at 177.1, 1 kHz at 356.1,
    // 10 kHz at 535.1; 200 Hz a minor line at 231.0.
    const int y = 30; // between the level lines at 18 and 40
    EXPECT_EQ(At(177, y), CDbSpectrumView::kGridColor);
    EXPECT_EQ(At(356, y), CDbSpectrumView::kGridColor);
    EXPECT_EQ(At(535, y), CDbSpectrumView::kGridColor);
    EXPECT_EQ(At(231, y), CDbSpectrumView::kMinorGridColor);
    int nMajor = 0;
    for (int x = 52; x < 590; ++x)
        nMajor += At(x, y) == CDbSpectrumView::kGridColor;
    EXPECT_EQ(nMajor, 3);
}

TEST_F(DbSpectrumViewTest, MouseMoveSetsTheCursorAndItsReadout)
{
    ShowTone(6000.0, -20.0);
    // Column 186 is 6000 Hz less a quarter column: 5988.83 Hz, nearest bin
    // 1022, two bins below the tone.
    m_view->SendMessage(WM_MOUSEMOVE, 0, (100 << 16) | 186);
    CString expected;
    expected.Format("光标 %.1f Hz  %.2f dBFS", 134.0 / 537.0 * 24000.0, m_spectrum.Levels()[1022]);
    EXPECT_EQ(std::string(m_view->CursorText().GetString()), std::string(expected.GetString()));
    EXPECT_EQ(At(186, 200), CDbSpectrumView::kCursorColor);
    // Out of the plot: no cursor.
    m_view->SendMessage(WM_MOUSEMOVE, 0, (100 << 16) | 20);
    EXPECT_TRUE(m_view->CursorText().IsEmpty());
    EXPECT_NE(At(186, 200), CDbSpectrumView::kCursorColor);
    // The pointer leaving the view takes the cursor and its read-out along.
    m_view->SendMessage(WM_MOUSEMOVE, 0, (100 << 16) | 186);
    ASSERT_FALSE(m_view->CursorText().IsEmpty());
    m_view->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(m_view->CursorText().IsEmpty());
    EXPECT_NE(At(186, 200), CDbSpectrumView::kCursorColor);
}

// What the input cannot hold reads as the floor, 40 dB under 16-bit
// rounding noise (-181.5 dBFS), marked "<": exact silence (-inf before),
// the bins between a 16-bit tone's harmonics (rounding, -300 dBFS and below
// before) and a tone too faint for any input. The trace, the marker and the
// waterfall sit at the floor's row and colour, not at the scale's bottom.
TEST_F(DbSpectrumViewTest, LevelsUnderTheFloorReadAndDrawAsTheFloor)
{
    struct Case {
        const char* name;
        std::function<float(int)> sample;
        const char* unit;
        double offsetDb;
        int column;         // where the cursor reads
        const char* cursor; // its read-out
        const char* peak;   // the marker's read-out
    };
    // A 16-bit tone of 8 samples a period on bin 1024 (6000 Hz): its
    // rounding repeats with it, so all bins but its harmonics' hold nothing.
    const auto tone16 = [](int i) {
        return static_cast<float>(std::lround(16384 * std::sin(2 * M_PI * i / 8.0)) / 32768.0);
    };
    const double dDbv = 20 * std::log10(2.0);
    const Case cases[] = {
        // Column 253 reads 201 / 537 * 24000 = 8983.2 Hz.
        {"silence", [](int) { return 0.0f; }, "dBFS", 0.0, 253, "光标 8983.2 Hz  <-181.5 dBFS", ""},
        {"silence, calibrated", [](int) { return 0.0f; }, "dBV", dDbv, 253, "光标 8983.2 Hz  <-175.5 dBV", ""},
        {"between a 16-bit tone's harmonics", tone16, "dBFS", 0.0, 253, "光标 8983.2 Hz  <-181.5 dBFS",
         "峰值 6000.00 Hz  -6.02 dBFS"},
        {"a tone of 1e-12 of full scale (-240 dBFS)",
         [](int i) { return static_cast<float>(1e-12 * std::sin(2 * M_PI * i / 8.0)); }, "dBV", dDbv, 253,
         "光标 8983.2 Hz  <-175.5 dBV", "峰值 6000.00 Hz  <-175.5 dBV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Down to 300 below the top, so that the floor has a row of its own:
        // 18 + (top - floor) / 200 * 263.
        m_view->SetScale(-100, 200, c.unit, c.offsetDb);
        const int nFloorRow = 18 + static_cast<int>(std::lround((-100 - (-181.49 + c.offsetDb)) / 200 * 263));
        DbSpectrum::Settings s;
        s.size = kSize;
        ASSERT_TRUE(m_spectrum.SetSettings(s));
        std::vector<float> x(kSize);
        for (int i = 0; i < kSize; ++i)
            x[static_cast<size_t>(i)] = c.sample(i);
        ASSERT_TRUE(m_spectrum.Update(x.data(), kRate));
        m_view->SetWaterfall(false);
        m_view->ShowSpectrum(m_spectrum);
        // The trace at the floor's row; nothing of it under that row.
        EXPECT_EQ(At(c.column, nFloorRow), CDbSpectrumView::kTraceColor);
        int nUnder = 0;
        for (int y = nFloorRow + 1; y < 282; ++y)
            nUnder += At(c.column, y) == CDbSpectrumView::kTraceColor;
        EXPECT_EQ(nUnder, 0);
        m_view->SendMessage(WM_MOUSEMOVE, 0, (100 << 16) | c.column);
        EXPECT_EQ(std::string(m_view->CursorText().GetString()), c.cursor);
        EXPECT_EQ(std::string(m_view->PeakText().GetString()), c.peak);
        EXPECT_NEAR(m_view->LevelAt(m_view->FrequencyAt(c.column)), -181.49 + c.offsetDb, 0.01);
        EXPECT_TRUE(m_view->BelowFloorAt(m_view->FrequencyAt(c.column)));
        m_view->SendMessage(WM_MOUSELEAVE, 0, 0);
        // The waterfall's newest row in the floor's colour there.
        m_view->SetWaterfall(true);
        m_view->ShowSpectrum(m_spectrum);
        EXPECT_EQ(At(c.column, 18), m_view->LevelColor(-181.49));
        EXPECT_NE(At(c.column, 18), RGB(0, 0, 0));
    }
}

} // namespace

// The waterfall: the newest spectrum on the plot's top row, hot where the
// tone is and cold elsewhere, the older ones a row lower each; rows not yet
// filled stay dark.
TEST_F(DbSpectrumViewTest, WaterfallPutsTheNewestSpectrumOnTop)
{
    // The colour scale's ends and middle (between cyan and yellow).
    EXPECT_EQ(m_view->LevelColor(0.0), RGB(255, 255, 255));
    EXPECT_EQ(m_view->LevelColor(-120.0), RGB(0, 0, 0));
    EXPECT_EQ(m_view->LevelColor(-60.0), RGB(120, 215, 110));
    EXPECT_EQ(m_view->LevelColor(-500.0), RGB(0, 0, 0));

    m_view->SetWaterfall(true);
    // Columns 52 + f / 24000 * 537.
    const int xLow = 52 + static_cast<int>(std::lround(6000.0 / 24000 * 537));
    const int xHigh = 52 + static_cast<int>(std::lround(12000.0 / 24000 * 537));
    for (int i = 0; i < 3; ++i)
        ShowTone(6000, -6);
    ShowTone(12000, -6);
    auto hot = [](COLORREF c) { return GetRValue(c) > 200; };
    EXPECT_TRUE(hot(At(xHigh, 18)));
    EXPECT_EQ(At(xLow, 18), RGB(0, 0, 0));
    for (int y = 19; y <= 21; ++y) {
        EXPECT_TRUE(hot(At(xLow, y))) << y;
        EXPECT_EQ(At(xHigh, y), RGB(0, 0, 0)) << y;
    }
    EXPECT_EQ(At(xLow, 22), CDbSpectrumView::kBackColor);
    // No trace and no level labels over it.
    for (int x = 52; x < 590; ++x)
        EXPECT_NE(At(x, 30), CDbSpectrumView::kTraceColor);
    // Back to the trace: the waterfall is forgotten.
    m_view->SetWaterfall(false);
    m_view->SetWaterfall(true);
    EXPECT_EQ(At(xLow, 19), CDbSpectrumView::kBackColor);
}

TEST_F(DbSpectrumViewTest, EachColumnShowsItsHighestBinsLevel)
{
    // Noise under a tone: neighbouring bins differ, so a column that took any
    // bin but its highest would show on another row or in another colour.
    DbSpectrum::Settings s;
    s.size = kSize;
    ASSERT_TRUE(m_spectrum.SetSettings(s));
    std::vector<float> x(kSize);
    uint32_t seed = 12345;
    for (int i = 0; i < kSize; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 1e-3;
        x[static_cast<size_t>(i)] = static_cast<float>(0.1 * std::sin(2 * M_PI * 3000.0 * i / kRate) + noise);
    }
    ASSERT_TRUE(m_spectrum.Update(x.data(), kRate));
    const std::vector<double>& levels = m_spectrum.Levels();
    for (bool bLog : {false, true}) {
        // The highest level of the bins whose frequency rounds into each
        // column, by the header's mapping (a log axis from 10 Hz).
        std::vector<double> column(538, -std::numeric_limits<double>::infinity());
        std::vector<bool> taken(538, false);
        for (size_t k = bLog ? 1 : 0; k < levels.size(); ++k) {
            const double f = static_cast<double>(k) * kRate / kSize;
            const double t = bLog ? std::log10(f / 10.0) / std::log10(2400.0) : f / 24000.0;
            const long c = std::lround(t * 537);
            if (c < 0 || c > 537)
                continue;
            column[static_cast<size_t>(c)] = std::max(column[static_cast<size_t>(c)], levels[k]);
            taken[static_cast<size_t>(c)] = true;
        }
        m_view->SetWaterfall(false);
        m_view->SetAxis(bLog, bLog ? 10 : 0, kRate / 2);
        m_view->ShowSpectrum(m_spectrum);
        for (int c = 0; c < 538; ++c) {
            if (!taken[static_cast<size_t>(c)])
                continue;
            const double t = std::clamp(-column[static_cast<size_t>(c)] / 120.0, 0.0, 1.0);
            const int y = 18 + static_cast<int>(std::lround(t * 263));
            EXPECT_EQ(At(52 + c, y), CDbSpectrumView::kTraceColor) << "log " << bLog << " column " << c;
        }
        // The waterfall's newest row: each column's colour; one no bin falls
        // into takes the bin nearest to its frequency.
        m_view->SetWaterfall(true);
        m_view->ShowSpectrum(m_spectrum);
        for (int c = 0; c < 538; ++c) {
            double d = column[static_cast<size_t>(c)];
            if (!taken[static_cast<size_t>(c)]) {
                const long k = std::lround(m_view->FrequencyAt(52 + c) / (kRate / kSize));
                d = levels[static_cast<size_t>(std::clamp<long>(k, 0, static_cast<long>(levels.size()) - 1))];
            }
            EXPECT_EQ(At(52 + c, 18), m_view->LevelColor(d)) << "log " << bLog << " column " << c;
        }
    }
}

// The frequency axis says its unit once, at the head of its labels' row
// (left of the plot, under the level labels), whatever the axis and mode.
TEST_F(DbSpectrumViewTest, FrequencyLabelsCarryTheirUnitOnce)
{
    struct Case {
        bool log, waterfall;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.log ? "log" : "linear") + (c.waterfall ? ", waterfall" : ""));
        m_view->SetWaterfall(c.waterfall);
        m_view->SetAxis(c.log, c.log ? 10 : 0, kRate / 2);
        const RECT rc = m_view->PlotRect();
        // The labels' row: from the plot's bottom to the bar or the view's.
        const std::vector<POINT> at =
            FindText("Hz", CDbSpectrumView::kTextColor, RECT{0, rc.bottom, 600, rc.bottom + 18});
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].x, 2);
        EXPECT_EQ(at[0].y, rc.bottom + 3);
    }
}

// The waterfall's time axis: "0 s" at the newest row, then round steps of
// seconds back where the rows' own times put them, each with a tick, only
// over the rows there are.
TEST_F(DbSpectrumViewTest, WaterfallTimeAxisLabelsRowsByTheirTimes)
{
    struct Label {
        const char* text;
        int row; // rows under the newest
    };
    struct Case {
        const char* name;
        std::vector<double> gaps; // seconds between one row and the next, oldest first
        std::vector<Label> labels;
        const char* absent; // the next step's label, which has no rows yet
    };
    const auto repeat = [](int n, double d) { return std::vector<double>(static_cast<size_t>(n), d); };
    auto joined = [](std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The plot is 236 rows high: a step of 1, 2 or 5 that keeps labels
    // 32 rows apart at the pace so far over the whole plot.
    const Case cases[] = {
        // 235 × 0.05 = 11.75 s over the plot: 2 s steps, 40 rows.
        {"steady, 0.05 s a row", repeat(100, 0.05), {{"0 s", 0}, {"-2 s", 40}, {"-4 s", 80}}, "-6 s"},
        // Newest 50 rows 0.02 s apart, the 40 before 0.04 s: 1 s steps, -1 s
        // at row 50 and -2 s 25 rows further, not 50.
        {"slower before", joined(repeat(40, 0.04), repeat(50, 0.02)), {{"0 s", 0}, {"-1 s", 50}, {"-2 s", 75}}, "-3 s"},
        // 0.03 s a row: 2 s steps, -2 s between rows 66 and 67, nearer 67.
        {"between rows", repeat(80, 0.03), {{"0 s", 0}, {"-2 s", 67}}, "-4 s"},
        {"one row", {}, {{"0 s", 0}}, "-1 s"},
        // The newest 200 rows 0.01 s apart, the 35 before 10 s: 352 s over
        // the plot, 100 s steps, -100 s at row 209.8; -200 s would be 10
        // rows further, on top of it, and is left out.
        {"a slow stretch", joined(repeat(35, 10.0), repeat(200, 0.01)), {{"0 s", 0}, {"-100 s", 210}}, "-200 s"},
    };
    ShowTone(6000, -20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->SetWaterfall(false);
        m_view->SetWaterfall(true);
        const RECT rc = m_view->PlotRect();
        double t = 100.0;
        m_view->ShowSpectrum(m_spectrum, t);
        for (double gap : c.gaps)
            m_view->ShowSpectrum(m_spectrum, t += gap);
        const RECT margin{0, 0, rc.left, rc.bottom + 8};
        for (const Label& label : c.labels) {
            SIZE size{};
            const std::vector<POINT> at = FindText(label.text, CDbSpectrumView::kTextColor, margin, &size);
            ASSERT_EQ(at.size(), 1u) << label.text;
            // Right of it a tick, on the row; the label centred on it.
            EXPECT_EQ(at[0].x + size.cx, rc.left - 5) << label.text;
            EXPECT_EQ(at[0].y, std::max<int>(0, rc.top + label.row - size.cy / 2)) << label.text;
            EXPECT_EQ(At(rc.left - 2, rc.top + label.row), CDbSpectrumView::kGridColor) << label.text;
        }
        EXPECT_TRUE(FindText(c.absent, CDbSpectrumView::kTextColor, margin).empty());
    }
    // Without times each spectrum comes one transform later: 8192 / 48000 s
    // a row, 40.1 s over the plot, 10 s steps, -10 s at row 58.6.
    m_view->SetWaterfall(false);
    m_view->SetWaterfall(true);
    for (int i = 0; i < 70; ++i)
        m_view->ShowSpectrum(m_spectrum);
    SIZE size{};
    const std::vector<POINT> at = FindText("-10 s", CDbSpectrumView::kTextColor, RECT{0, 0, 52, 300}, &size);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].y, 18 + 59 - size.cy / 2);
}

// The waterfall's colour bar under the frequency labels: the scale's bottom
// at the plot's left, its top at the right, each column in the colour the
// waterfall gives its level; labelled on whole steps in the unit shown, the
// unit ahead of them. The plot makes room for it: no row of the waterfall
// under it, the trace's plot as it was.
TEST_F(DbSpectrumViewTest, WaterfallColourBarGivesEachColoursLevel)
{
    struct Case {
        double top, range;
        const char* unit;
        double offsetDb;
        std::vector<int> labels; // in the unit shown
    };
    const double dDbv = 20 * std::log10(2.0);
    const Case cases[] = {
        {0, 120, "dBFS", 0.0, {-120, -110, -100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0}},
        {10, 120, "dBV", dDbv, {-110, -100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0, 10}},
        {-20, 160, "dBFS", 0.0, {-180, -160, -140, -120, -100, -80, -60, -40, -20}},
    };
    m_view->SetWaterfall(true);
    const RECT rc = m_view->PlotRect();
    ASSERT_EQ(rc.bottom, 300 - 46);
    ASSERT_EQ(rc.left, 52);
    ASSERT_EQ(rc.right, 590);
    const int yBar = rc.bottom + 20, yLabels = yBar + 8 + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit + std::to_string(c.range));
        m_view->SetScale(c.top, c.range, c.unit, c.offsetDb);
        const double dBottom = c.top - c.range;
        int nWrong = 0;
        for (int x = 52; x < 590; ++x) {
            const double dShown = dBottom + c.range * (x - 52) / 537.0;
            for (int y = yBar; y < yBar + 8; ++y)
                nWrong += At(x, y) != m_view->LevelColor(dShown - c.offsetDb);
        }
        EXPECT_EQ(nWrong, 0);
        const RECT row{0, yLabels, 600, 300};
        const std::vector<POINT> unit = FindText(c.unit, CDbSpectrumView::kTextColor, row);
        ASSERT_EQ(unit.size(), 1u);
        EXPECT_EQ(unit[0].x, 2);
        for (int d : c.labels) {
            SIZE size{};
            const std::vector<POINT> at = FindText(std::to_string(d).c_str(), CDbSpectrumView::kTextColor, row, &size);
            const int x = 52 + static_cast<int>(std::lround((d - dBottom) / c.range * 537));
            ASSERT_EQ(at.size(), 1u) << d;
            EXPECT_NEAR(at[0].x + size.cx / 2, x, 1) << d;
            EXPECT_EQ(At(x, yBar + 8), CDbSpectrumView::kTextColor) << d; // its tick
        }
    }
    // Rows all the way down the plot stop above the frequency labels.
    m_view->SetScale(0, 120);
    const int xTone = 52 + static_cast<int>(std::lround(6000.0 / 24000 * 537));
    for (int i = 0; i < 240; ++i)
        ShowTone(6000, -6);
    EXPECT_GT(GetRValue(At(xTone, rc.bottom - 1)), 200);
    for (int y = rc.bottom; y < yBar; ++y)
        EXPECT_NE(GetRValue(At(xTone, y)), 255) << y;
    // The trace gets its plot back.
    m_view->SetWaterfall(false);
    EXPECT_EQ(m_view->PlotRect().bottom, 282);
}
