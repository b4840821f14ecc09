// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope window opened from the "测量" page on the loopback card:
// a tone that stands still at 200 µs/div with its automatic measurements and
// the cursors' read-out, the three trigger modes and stop/run, volts once
// calibrated, export, XY, and its settings kept; and the tool windows'
// buffers while they are open, whichever tab shows.
#include "tests/app/MeasureFixture.h"

#include "app/common/CalibrationStore.h"
#include "app/instruments/ScopeWnd.h"
#include "app/instruments/SpectrumWnd.h"
#include "app/measure/CalibrateDlg.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>

namespace {

using namespace UiDriver;

class ScopeWndTest : public MeasureTest {
  protected:
    CScopeWnd* OpenScope()
    {
        OpenPage();
        EXPECT_TRUE(Click(Page().GetDlgItem(IDC_M_SCOPE)));
        return Page().ScopeWindow();
    }
    static std::string Text(CWnd* pWnd, UINT nID)
    {
        CString s;
        pWnd->GetDlgItemText(nID, s);
        return s.GetString();
    }
    // The plot's pixels below the headline.
    static std::vector<COLORREF> Plot(CScopeWnd& wnd)
    {
        const RECT rc = wnd.m_view.PlotRect();
        std::vector<COLORREF> out;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                out.push_back(wnd.m_view.m_dcLayer.GetPixel(x, y));
        return out;
    }
    static LPARAM Point(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }
};

TEST_F(ScopeWndTest, AToneStandsStillAndReadsAsItsFormulasSay)
{
    CScopeWnd* pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(std::string(AccessibleName(&pWnd->m_cbTimebase)), "时基");
    EXPECT_EQ(std::string(AccessibleName(pWnd->GetDlgItem(IDC_O_MEASURE))), "自动测量");
    // 200 µs/div, two steps up from the 1 ms it starts at, as a user picks it.
    ASSERT_TRUE(PressKey(&pWnd->m_cbTimebase, VK_UP));
    ASSERT_TRUE(PressKey(&pWnd->m_cbTimebase, VK_UP));
    EXPECT_DOUBLE_EQ(pWnd->m_view.Timebase(), 200e-6);

    // Not a whole number of samples to a period, so only a trigger between
    // samples holds it still.
    const double hz = 1234.5;
    StartTone("1234.5", "-6");
    ASSERT_TRUE(WaitFor([&] { return pWnd->TriggeredSweeps() >= 4; }, std::chrono::seconds(20)));
    const std::vector<COLORREF> first = Plot(*pWnd);
    const int sweeps = pWnd->TriggeredSweeps();
    ASSERT_TRUE(WaitFor([&] { return pWnd->TriggeredSweeps() >= sweeps + 3; }, std::chrono::seconds(10)));
    const std::vector<COLORREF> later = Plot(*pWnd);
    int traced = 0, moved = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // The tone plays on both channels: the right trace covers the left.
        const bool a = first[i] == CScopeView::kTraceColors[1], b = later[i] == CScopeView::kTraceColors[1];
        traced += a ? 1 : 0;
        moved += a != b ? 1 : 0;
    }
    EXPECT_GT(traced, 500);
    // The tone's dither moves a few pixels from sweep to sweep (up to 2 %
    // seen); a trigger rounded to whole samples moves about twice as many
    // as the trace has.
    EXPECT_LT(moved, traced / 20) << moved << " of " << traced << " trace pixels moved";

    // -6 dBFS: a peak of 0.5 of full scale; a sine rises from 10 % to 90 %
    // of its swing in 2 asin(0.8) / (2 pi f).
    const ScopeMeasurements& m = pWnd->Measurements();
    EXPECT_NEAR(m.frequencyHz, hz, 0.5);
    EXPECT_NEAR(m.periodS, 1 / hz, 1e-6);
    EXPECT_NEAR(m.vpp, 2 * 0.5012, 0.01);
    EXPECT_NEAR(m.vrms, 0.5012 / std::sqrt(2.0), 0.004);
    EXPECT_NEAR(m.mean, 0.0, 0.005);
    EXPECT_NEAR(m.riseTimeS, 2 * std::asin(0.8) / (2 * M_PI * hz), 4e-6);
    std::string readout;
    EXPECT_TRUE(WaitFor([&] {
        readout = Text(pWnd, IDC_O_MEASURE);
        return readout.find("左：频率 1234.") != std::string::npos && readout.find("Vpp 1.00") != std::string::npos;
    })) << readout;

    // The period with the cursors: the left button at one rising crossing,
    // the right at the next.
    const double t0 = 5 * 200e-6; // the trigger, in the middle
    pWnd->m_view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(pWnd->m_view.XOfTime(t0), 40));
    pWnd->m_view.SendMessage(WM_LBUTTONUP, 0, Point(pWnd->m_view.XOfTime(t0), 40));
    pWnd->m_view.SendMessage(WM_RBUTTONDOWN, 0, Point(pWnd->m_view.XOfTime(t0 + 1 / hz), 60));
    const std::string cursors = Text(pWnd, IDC_O_CURSORS);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(cursors, match, std::regex("1/Δt = ([0-9.]+) Hz"))) << cursors;
    EXPECT_NEAR(std::stod(match[1]), hz, hz * 0.01);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

TEST_F(ScopeWndTest, AutoNormalSingleAndRun)
{
    CScopeWnd* pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    StartTone("1000", "-6");
    // A level the tone never reaches: auto runs free, normal waits.
    pWnd->SetDlgItemText(IDC_O_LEVEL, "0.9");
    ASSERT_TRUE(WaitFor([&] { return pWnd->Sweeps() >= 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(pWnd->TriggeredSweeps(), 0);
    EXPECT_TRUE(std::isnan(pWnd->ShownTrigger()));
    ASSERT_TRUE(PressKey(&pWnd->m_cbMode, VK_DOWN));
    ASSERT_EQ(pWnd->GetMode(), CScopeWnd::Mode::Normal);
    int sweeps = pWnd->Sweeps();
    PumpMessagesFor(std::chrono::milliseconds(400));
    EXPECT_EQ(pWnd->Sweeps(), sweeps);
    // Within reach, normal sweeps again, each from a trigger.
    pWnd->SetDlgItemText(IDC_O_LEVEL, "0.2");
    ASSERT_TRUE(WaitFor([&] { return pWnd->TriggeredSweeps() >= 2; }, std::chrono::seconds(10)));

    // Single: one sweep, then stopped until run is pressed.
    ASSERT_TRUE(PressKey(&pWnd->m_cbMode, VK_DOWN));
    ASSERT_EQ(pWnd->GetMode(), CScopeWnd::Mode::Single);
    ASSERT_TRUE(WaitFor([&] { return !pWnd->IsRunning(); }, std::chrono::seconds(10)));
    EXPECT_EQ(Text(pWnd, IDC_O_RUN), "运行");
    sweeps = pWnd->TriggeredSweeps();
    PumpMessagesFor(std::chrono::milliseconds(400));
    EXPECT_EQ(pWnd->TriggeredSweeps(), sweeps);
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_O_RUN)));
    EXPECT_TRUE(pWnd->IsRunning());
    ASSERT_TRUE(WaitFor([&] { return !pWnd->IsRunning(); }, std::chrono::seconds(10)));
    EXPECT_EQ(pWnd->TriggeredSweeps(), sweeps + 1);
    // Run again with a level the tone never reaches: armed, and it says so.
    EXPECT_EQ(std::string(pWnd->m_view.Headline().GetString()).find("等待触发"), std::string::npos);
    pWnd->SetDlgItemText(IDC_O_LEVEL, "0.9");
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_O_RUN)));
    PumpMessagesFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(pWnd->IsRunning());
    EXPECT_NE(std::string(pWnd->m_view.Headline().GetString()).find("等待触发"), std::string::npos)
        << pWnd->m_view.Headline().GetString();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

TEST_F(ScopeWndTest, VoltsExportXYAndSettingsKept)
{
    // The input calibrated: a full-scale sine reads 2 Vrms.
    for (int rate : {8000, 11025, 22050, 44100, 48000})
        CalibrationStore::WriteInput(rate, 2.0);
    CScopeWnd* pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    const std::string path = m_config + "/scope.csv";
    ClearBoxes();
    EXPECT_FALSE(pWnd->ExportTo(CScopeWnd::Export::Csv, path.c_str()));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));

    StartTone("1000", "-6");
    ASSERT_TRUE(WaitFor([&] { return pWnd->TriggeredSweeps() >= 2; }, std::chrono::seconds(20)));
    CString scale;
    pWnd->m_cbScale[0].GetLBText(pWnd->m_cbScale[0].GetCurSel(), scale);
    EXPECT_NE(std::string(scale.GetString()).find("V/格"), std::string::npos) << scale.GetString();
    // 0.5012 of full scale at 2 * sqrt(2) V peak for full scale.
    const double peakVolts = 0.5012 * 2 * std::sqrt(2.0);
    // The read-out follows five times a second.
    std::string readout;
    std::smatch match;
    EXPECT_TRUE(WaitFor([&] {
        readout = Text(pWnd, IDC_O_MEASURE);
        return std::regex_search(readout, match, std::regex("Vpp ([0-9.]+) V")) &&
               std::fabs(std::stod(match[1]) - 2 * peakVolts) < 0.03;
    })) << readout;

    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_O_RUN))); // stopped: what is exported is what shows
    ASSERT_TRUE(pWnd->ExportTo(CScopeWnd::Export::Csv, path.c_str()));
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "time_s,left_v,right_v");
    int rows = 0;
    double highest = 0;
    while (std::getline(in, line)) {
        ++rows;
        highest = std::max(highest, std::stod(line.substr(line.find(',') + 1)));
    }
    // Ten divisions of 1 ms at the card's rate.
    EXPECT_NEAR(rows, 0.01 * g_pAudioManager->m_wfxRecord.nSamplesPerSec, 2);
    EXPECT_NEAR(highest, peakVolts, 0.01);
    ASSERT_TRUE(pWnd->ExportTo(CScopeWnd::Export::Wav, (m_config + "/scope.wav").c_str()));
    EXPECT_EQ(std::filesystem::file_size(m_config + "/scope.wav"), 44u + 4u * static_cast<unsigned>(rows));
    ASSERT_TRUE(pWnd->ExportTo(CScopeWnd::Export::Png, (m_config + "/scope.png").c_str()));
    EXPECT_GT(std::filesystem::file_size(m_config + "/scope.png"), 100u);

    // XY, a slower timebase and normal mode survive closing and opening.
    ASSERT_TRUE(Click(&pWnd->m_chkXY));
    ASSERT_TRUE(PressKey(&pWnd->m_cbTimebase, VK_DOWN));
    ASSERT_TRUE(PressKey(&pWnd->m_cbMode, VK_DOWN));
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().ScopeWindow() == nullptr; }));
    pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->m_chkXY.GetCheck(), BST_CHECKED);
    EXPECT_DOUBLE_EQ(pWnd->m_view.Timebase(), 2e-3);
    EXPECT_EQ(pWnd->GetMode(), CScopeWnd::Mode::Normal);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

// The residual: a tone through y = x + a2 x^2 + a3 x^3 with noise leaves the
// harmonics (a2 A^2 / 2 and a3 A^3 / 4) and the noise, whose RMS the
// residual trace has; it is drawn in its own colour at the measured
// channel's scale over its gain, only while its box is checked, and its
// settings are kept.
TEST_F(ScopeWndTest, TheResidualIsTheDistortionAndNoiseAtItsOwnGain)
{
    const double A = std::pow(10.0, -6.0206 / 20.0);
    LoopbackCircuit circuit;
    circuit.a2 = 0.02;
    circuit.a3 = 0.008;
    circuit.noiseRms = 1e-4;
    LoopbackCard::SetCircuit(circuit);
    const double h2 = circuit.a2 * A * A / 2, h3 = circuit.a3 * A * A * A / 4;
    const double expected = std::sqrt(h2 * h2 / 2 + h3 * h3 / 2 + circuit.noiseRms * circuit.noiseRms);

    CScopeWnd* pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(std::string(AccessibleName(&pWnd->m_cbResidualGain)), "残差增益");
    // 10 ms/div: some 4800 samples a sweep to read the residual's RMS from.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(PressKey(&pWnd->m_cbTimebase, VK_DOWN));
    EXPECT_DOUBLE_EQ(pWnd->m_view.Timebase(), 10e-3);
    ASSERT_TRUE(Click(&pWnd->m_chkResidual));
    StartTone("997", "-6.0206");
    auto residualRms = [&] {
        const std::vector<float>& r = pWnd->m_view.Residual();
        double s = 0;
        for (float v : r)
            s += static_cast<double>(v) * v;
        return r.empty() ? 0.0 : std::sqrt(s / static_cast<double>(r.size()));
    };
    // The fit is of a steady tone: ten sweeps, at most 21 a second of
    // signal, put the tone's start out of the 0.34 s it is fitted on.
    ASSERT_TRUE(WaitFor([&] { return residualRms() > 0 && pWnd->TriggeredSweeps() >= 10; }, std::chrono::seconds(20)));
    EXPECT_NEAR(20.0 * std::log10(residualRms() / expected), 0.0, 0.2) << residualRms() << " against " << expected;
    // The key reads it relative to the fundamental, A + 3 a3 A^3 / 4.
    const double fundamental = A + 3 * circuit.a3 * A * A * A / 4;
    std::smatch match;
    const std::string key = pWnd->m_view.ResidualKey().GetString();
    ASSERT_TRUE(std::regex_search(key, match, std::regex("^残差 ×100（(-[0-9.]+) dB）$"))) << key;
    EXPECT_NEAR(std::stod(match[1]), 20.0 * std::log10(expected / (fundamental / std::sqrt(2.0))), 0.2) << key;
    auto residualPixels = [&] {
        const std::vector<COLORREF> plot = Plot(*pWnd);
        return std::count(plot.begin(), plot.end(), CScopeView::kTraceColors[CScopeView::kResidual]);
    };
    EXPECT_GT(residualPixels(), 300);
    EXPECT_DOUBLE_EQ(pWnd->m_view.GetChannel(CScopeView::kResidual).fsPerDiv,
                     pWnd->m_view.GetChannel(0).fsPerDiv / 100);
    ASSERT_TRUE(PressKey(&pWnd->m_cbResidualGain, VK_DOWN));
    EXPECT_DOUBLE_EQ(pWnd->m_view.GetChannel(CScopeView::kResidual).fsPerDiv,
                     pWnd->m_view.GetChannel(0).fsPerDiv / 1000);

    // Unchecked, the trace goes with the next sweep.
    ASSERT_TRUE(Click(&pWnd->m_chkResidual));
    int sweeps = pWnd->Sweeps();
    ASSERT_TRUE(WaitFor([&] { return pWnd->Sweeps() >= sweeps + 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(pWnd->m_view.Residual().empty());
    EXPECT_EQ(residualPixels(), 0);

    ASSERT_TRUE(Click(&pWnd->m_chkResidual));
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().ScopeWindow() == nullptr; }));
    pWnd = OpenScope();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->m_chkResidual.GetCheck(), BST_CHECKED);
    EXPECT_EQ(pWnd->m_cbResidualGain.GetCurSel(), 3);
    sweeps = pWnd->Sweeps();
    ASSERT_TRUE(WaitFor([&] { return pWnd->Sweeps() >= sweeps + 2 && residualRms() > 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    LoopbackCard::SetCircuit(LoopbackCircuit{});
}

// The tool windows take their buffers from the page's one input while they
// are open, whichever tab the main dialog shows, and none once closed; the
// input alone listens to the audio manager window.
TEST_F(ScopeWndTest, ToolWindowsTakeBuffersWhileOpenWhicheverTabShows)
{
    CScopeWnd* pScope = OpenScope();
    ASSERT_NE(pScope, nullptr);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    CSpectrumWnd* pSpectrum = Page().SpectrumWindow();
    ASSERT_NE(pSpectrum, nullptr);
    CAudioManagerWnd& audio = *m_pDlg->m_pAudioWnd;
    EXPECT_EQ(audio.BufferSinkCount(), 1);          // the page's input
    EXPECT_EQ(Page().Input().BufferSinkCount(), 3); // the page and the two windows
    auto bothGrow = [&] {
        const int nSweeps = pScope->Sweeps(), nRedraws = pSpectrum->Redraws();
        return WaitFor([&] { return pScope->Sweeps() > nSweeps + 2 && pSpectrum->Redraws() > nRedraws + 2; },
                       std::chrono::seconds(10));
    };
    EXPECT_TRUE(bothGrow()) << "with the page's tab shown";

    // The control panel's tab: the page hides, the windows go on.
    m_pDlg->m_tab.SetFocus();
    ASSERT_TRUE(PressKey(&m_pDlg->m_tab, VK_LEFT));
    ASSERT_EQ(m_pDlg->m_tab.GetCurSel(), 0);
    ASSERT_FALSE(Page().IsWindowVisible());
    EXPECT_TRUE(bothGrow()) << "with the control panel's tab shown";

    // The scope closed: it gets nothing more while the spectrum goes on.
    ASSERT_TRUE(RequestClose(pScope));
    ASSERT_TRUE(WaitFor([&] { return Page().ScopeWindow() == nullptr; }));
    EXPECT_EQ(Page().Input().BufferSinkCount(), 2);
    const int nSweeps = pScope->Sweeps();
    const int nRedraws = pSpectrum->Redraws();
    ASSERT_TRUE(WaitFor([&] { return pSpectrum->Redraws() > nRedraws + 4; }, std::chrono::seconds(10)));
    EXPECT_EQ(pScope->Sweeps(), nSweeps);
}

} // namespace
