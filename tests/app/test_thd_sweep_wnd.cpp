// SPDX-License-Identifier: GPL-3.0-or-later
// The "失真扫描" window opened over the "测量" page on the loopback card: a
// frequency sweep through the card's circuit of known harmonics reads them
// at every step and exports the command line's rows and the plot; a level
// sweep into an input that overloads stops there and says so; a field out of
// its range is said in the status line and starts nothing.
#include "tests/app/MeasureFixture.h"

#include "app/common/CalibrationStore.h"
#include "app/instruments/ThdSweepWnd.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace UiDriver;

class ThdSweepWndTest : public MeasureTest {
  protected:
    void TearDown() override
    {
        m_pWnd.reset();
        MeasureTest::TearDown();
    }
    CThdSweepWnd& OpenSweep()
    {
        OpenPage();
        m_pWnd = std::make_unique<CThdSweepWnd>(&Page(), &Page().Input());
        EXPECT_TRUE(m_pWnd->Open());
        return *m_pWnd;
    }
    std::string Status() const
    {
        CString s;
        m_pWnd->GetDlgItemText(IDC_T_STATUS, s);
        return s.GetString();
    }
    void Set(UINT nID, const char* text) { m_pWnd->SetDlgItemText(nID, text); }
    bool SweepEnds()
    {
        return WaitFor(
            [&] { return m_pWnd->GetState() == CThdSweepWnd::State::Idle && !m_pWnd->Result().points.empty(); },
            std::chrono::seconds(40));
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::unique_ptr<CThdSweepWnd> m_pWnd;
};

TEST_F(ThdSweepWndTest, AFrequencySweepReadsTheCircuitsHarmonicsAndExportsThem)
{
    LoopbackCircuit circuit;
    circuit.a2 = 0.1;
    circuit.a3 = 0.3;
    circuit.delayFrames[0] = circuit.delayFrames[1] = 200;
    LoopbackCard::SetCircuit(circuit);
    CThdSweepWnd& wnd = OpenSweep();
    wnd.m_cbMode.SetCurSel(0);
    Set(IDC_T_FROM, "200");
    Set(IDC_T_TO, "3200");
    Set(IDC_T_LEVEL, "-10");
    ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START)));
    EXPECT_NE(wnd.GetState(), CThdSweepWnd::State::Idle);
    ASSERT_TRUE(SweepEnds()) << Status();
    EXPECT_NE(Status().find("完成"), std::string::npos) << Status();
    const ThdSweepResult& result = wnd.Result();
    ASSERT_EQ(result.points.size(), 13u); // 4 octaves in thirds, both ends
    const double a = std::pow(10.0, -10.0 / 20) * 32767 / 32768;
    const double fundamental = a + 0.75 * circuit.a3 * a * a * a;
    for (const ThdSweepPoint& p : result.points) {
        SCOPED_TRACE(p.frequencyHz);
        ASSERT_EQ(p.status, ThdPointStatus::Ok);
        EXPECT_NEAR(p.HarmonicDb(0), 20 * std::log10(circuit.a2 * a * a / 2 / fundamental), 0.2);
        EXPECT_NEAR(p.HarmonicDb(1), 20 * std::log10(circuit.a3 * a * a * a / 4 / fundamental), 0.2);
    }
    // The rows are the command line's; the picture is a PNG.
    const std::string csv = m_config + "/thd.csv", png = m_config + "/thd.png";
    ASSERT_TRUE(wnd.ExportTo(false, csv.c_str()));
    EXPECT_EQ(Read(csv), result.Csv());
    EXPECT_EQ(Read(csv).rfind("frequency_hz,thd_percent,thd_db,thdn_db,h2_db,h3_db,h4_db,h5_db,status\n", 0), 0u);
    ASSERT_TRUE(wnd.ExportTo(true, png.c_str()));
    EXPECT_EQ(Read(png).substr(1, 3), "PNG");
    // The cursor over the plot reads the step under it.
    const ThdSweepPoint& last = result.points.back();
    wnd.m_view.SetCursor(wnd.m_view.XOf(last));
    EXPECT_NE(std::string(wnd.m_view.CursorText().GetString()).find("3200.0 Hz"), std::string::npos)
        << wnd.m_view.CursorText().GetString();
}

TEST_F(ThdSweepWndTest, ALevelSweepStopsWhereTheInputOverloads)
{
    LoopbackCircuit circuit;
    circuit.gain = 4; // full scale from -12.04 dBFS on
    LoopbackCard::SetCircuit(circuit);
    CThdSweepWnd& wnd = OpenSweep();
    wnd.m_cbMode.SetCurSel(1);
    Set(IDC_T_FREQUENCY, "1000");
    Set(IDC_T_FROM_LEVEL, "-24");
    Set(IDC_T_TO_LEVEL, "0");
    Set(IDC_T_STEP, "3");
    Set(IDC_T_LOAD, "8");
    ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START)));
    ASSERT_TRUE(SweepEnds()) << Status();
    EXPECT_NE(Status().find("过载"), std::string::npos) << Status();
    ASSERT_TRUE(wnd.Result().Overloaded());
    EXPECT_EQ(wnd.Result().points.back().levelDbfs, -12);
    // A clean gain never reaches 1 %, and the output is not calibrated.
    EXPECT_NE(Status().find("1% THD+N 电平：未达到"), std::string::npos) << Status();
}

// A third harmonic of b A^3 / 4 against A + 3 b A^3 / 4 crosses 1 % where
// solved here; with 2 V at full scale on the output, that level drives
// (2 V * 10^(L / 20))^2 / 8 ohm.
TEST_F(ThdSweepWndTest, TheOnePercentLevelIsMarkedWithItsWattsIntoTheLoad)
{
    LoopbackCircuit circuit;
    circuit.a3 = 0.3;
    LoopbackCard::SetCircuit(circuit);
    for (unsigned rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
        ASSERT_TRUE(CalibrationStore::WriteOutput(rate, 2.0));
    CThdSweepWnd& wnd = OpenSweep();
    wnd.m_cbMode.SetCurSel(1);
    Set(IDC_T_FREQUENCY, "1000");
    Set(IDC_T_FROM_LEVEL, "-20");
    Set(IDC_T_TO_LEVEL, "-2");
    Set(IDC_T_STEP, "1");
    Set(IDC_T_LOAD, "8");
    ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START)));
    ASSERT_TRUE(SweepEnds()) << Status();
    double lo = -20, hi = -2;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2, a = std::pow(10.0, mid / 20) * 32767 / 32768;
        (circuit.a3 * a * a * a / 4 / (a + 0.75 * circuit.a3 * a * a * a) < 0.01 ? lo : hi) = mid;
    }
    const std::optional<double> level = wnd.Result().OnePercentLevelDbfs();
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(*level, lo, 0.2);
    const double watts = std::pow(2.0 * std::pow(10.0, *level / 20), 2) / 8;
    char expected[96];
    std::snprintf(expected, sizeof expected, "1%% THD+N 电平：%.1f dBFS（%.3g W，8 Ω）", *level, watts);
    EXPECT_NE(Status().find(expected), std::string::npos) << Status() << " / " << expected;
    // The level axis reads in volts at the output.
    wnd.m_view.SetCursor(wnd.m_view.XOf(wnd.Result().points.front()));
    EXPECT_NE(std::string(wnd.m_view.CursorText().GetString()).find(" V "), std::string::npos)
        << wnd.m_view.CursorText().GetString();
}

// Stopped, or closed while the sweep plays: its stream closes and no more
// steps come.
TEST_F(ThdSweepWndTest, StopAndCloseWhileItSweepsEndTheSweep)
{
    CThdSweepWnd& wnd = OpenSweep();
    const int nOutputs = LoopbackCard::OpenOutputs();
    wnd.m_cbMode.SetCurSel(1);
    Set(IDC_T_FROM_LEVEL, "-60");
    Set(IDC_T_TO_LEVEL, "0");
    for (const bool bClose : {false, true}) {
        SCOPED_TRACE(bClose);
        ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START)));
        ASSERT_TRUE(
            WaitFor([&] { return wnd.GetState() == CThdSweepWnd::State::Sweeping && wnd.Result().points.size() >= 2; },
                    std::chrono::seconds(20)))
            << Status();
        EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs + 1);
        if (bClose) {
            // As the close box does: the window goes, its object stays with
            // the page for next time.
            wnd.DestroyWindow();
            EXPECT_FALSE(wnd.IsOpen());
            EXPECT_EQ(wnd.GetState(), CThdSweepWnd::State::Idle);
        } else {
            ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START))); // "停止"
            EXPECT_EQ(wnd.GetState(), CThdSweepWnd::State::Idle);
            EXPECT_NE(Status().find("已停止"), std::string::npos) << Status();
            const size_t nPoints = wnd.Result().points.size();
            PumpMessagesFor(std::chrono::milliseconds(300));
            EXPECT_EQ(wnd.Result().points.size(), nPoints);
        }
        EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    }
}

TEST_F(ThdSweepWndTest, AFieldOutOfRangeIsSaidAndStartsNothing)
{
    CThdSweepWnd& wnd = OpenSweep();
    struct Case {
        int mode;
        UINT field;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {0, IDC_T_FROM, "abc", "起始频率须在"},     {0, IDC_T_TO, "30000", "终止频率须在"},
        {1, IDC_T_TO_LEVEL, "-80", "终止电平须在"}, {1, IDC_T_STEP, "0", "步长须在"},
        {1, IDC_T_LOAD, "-8", "负载须在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        wnd.m_cbMode.SetCurSel(c.mode);
        CString old;
        wnd.GetDlgItemText(c.field, old);
        Set(c.field, c.text);
        ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_T_START)));
        EXPECT_EQ(wnd.GetState(), CThdSweepWnd::State::Idle);
        EXPECT_NE(Status().find(c.said), std::string::npos) << Status();
        wnd.SetDlgItemText(c.field, old);
    }
    EXPECT_FALSE(wnd.ExportTo(false, (m_config + "/none.csv").c_str()));
}

} // namespace
