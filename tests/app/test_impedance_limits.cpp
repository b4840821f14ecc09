// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window where it meets the user and the world: the exports'
// rows, a bad reference refused, its choices kept, sweeps that do not come
// back (no output, a silent input, an input or an output pulled out, no
// buffers at all) and closing it mid-sweep or mid-analysis.
#include "tests/app/ImpedanceFixture.h"

#include "analysis/ImpedanceCurve.h"
#include "app/common/ImpedanceStore.h"
#include "platform/core/Profile.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;
using namespace ImpedanceTest;

TEST_F(ImpedanceWndTest, ExportsTheCurveAsCsvZmaAndPicture)
{
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    const std::vector<ThieleSmall::Point>& curve = m_pWnd->Curve();
    struct Case {
        CImpedanceWnd::Export kind;
        const char* file;
        const char* header; // null: none
    };
    for (const Case& c : {Case{CImpedanceWnd::Export::Csv, "z.csv", "frequency_hz,ohms,phase_deg"},
                          Case{CImpedanceWnd::Export::Zma, "z.zma", nullptr}}) {
        SCOPED_TRACE(c.file);
        const std::string path = m_config + "/" + c.file;
        ASSERT_TRUE(m_pWnd->ExportTo(c.kind, path.c_str()));
        std::ifstream in(path);
        std::string line;
        if (c.header != nullptr) {
            ASSERT_TRUE(std::getline(in, line));
            EXPECT_EQ(line, c.header);
        }
        size_t nRows = 0;
        while (std::getline(in, line)) {
            std::istringstream row(line);
            double hz = 0, ohms = 0, deg = 0;
            char sep = 0;
            if (c.header != nullptr)
                row >> hz >> sep >> ohms >> sep >> deg;
            else
                row >> hz >> ohms >> deg;
            ASSERT_FALSE(row.fail()) << line;
            ASSERT_LT(nRows, curve.size());
            const ThieleSmall::Point& p = curve[nRows];
            EXPECT_NEAR(hz / p.hz, 1, 1e-3) << line;
            EXPECT_NEAR(ohms / std::abs(p.ohms), 1, 1e-3) << line;
            EXPECT_NEAR(deg, std::arg(p.ohms) * 180 / M_PI, 0.01) << line;
            ++nRows;
        }
        EXPECT_EQ(nRows, curve.size());
    }
    const std::string png = m_config + "/z.png";
    ASSERT_TRUE(m_pWnd->ExportTo(CImpedanceWnd::Export::Png, png.c_str()));
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(ImpedanceWndTest, RefusesABadReferenceAndMeasuresNothing)
{
    const int nOutputs = LoopbackCard::OpenOutputs();
    for (const char* typed : {"", "abc", "9.9", "1001", "-10", "10 ohm"}) {
        SCOPED_TRACE(typed);
        Type(IDC_Z_REFERENCE, typed);
        for (UINT nID : {IDC_Z_MEASURE, IDC_Z_CAL_SHORT}) {
            ASSERT_TRUE(Click(m_pWnd->GetDlgItem(static_cast<int>(nID))));
            EXPECT_NE(Status().find("参考电阻无效"), std::string::npos) << Status();
            EXPECT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Idle);
        }
    }
    PumpMessagesFor(std::chrono::milliseconds(300));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    EXPECT_EQ(m_pWnd->Results(), 0);
    EXPECT_TRUE(ImpedanceStore::Read(48000).leads.empty());
    // The ends of the range are taken.
    for (const char* typed : {"10", "1000"}) {
        Type(IDC_Z_REFERENCE, typed);
        EXPECT_TRUE(m_pWnd->Measure(CImpedanceWnd::Step::Curve)) << typed;
        EXPECT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Waiting);
    }
}

// What was typed for a sweep that started is kept in the window's own
// section, and a window made anew shows it; the calibrations stay in the
// store's.
TEST_F(ImpedanceWndTest, KeepsItsChoicesInItsOwnSection)
{
    Type(IDC_Z_REFERENCE, "47");
    Type(IDC_Z_LEVEL, "-10");
    ASSERT_TRUE(Click(&m_pWnd->m_chkLogOhms));
    ASSERT_TRUE(m_pWnd->Measure(CImpedanceWnd::Step::Curve));
    EXPECT_EQ(GetProfileDouble("impedance_wnd", "reference_ohms", 0), 47);
    EXPECT_EQ(GetProfileDouble("impedance_wnd", "level_dbfs", 0), -10);
    EXPECT_TRUE(GetProfileString("impedance", "reference_ohms", "").IsEmpty());
    m_pWnd = std::make_unique<CImpedanceWnd>(m_pDlg.get(), &Page().Input());
    ASSERT_TRUE(m_pWnd->Open());
    EXPECT_EQ(Text(IDC_Z_REFERENCE), "47");
    EXPECT_EQ(Text(IDC_Z_LEVEL), "-10");
    EXPECT_EQ(m_pWnd->m_chkLogOhms.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(m_pWnd->m_view.LogOhms());
    // The drawing names the resistor as typed.
    EXPECT_STREQ(m_pWnd->m_wiring.Reference().Str().c_str(), "47 Ω");
    Type(IDC_Z_REFERENCE, "100");
    EXPECT_STREQ(m_pWnd->m_wiring.Reference().Str().c_str(), "100 Ω");
}

TEST_F(ImpedanceWndTest, ASweepThatDoesNotComeBackEndsWithAStatusThatSaysSo)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* words;
        bool midSweep = false; // broken once the sweep plays
    };
    const Case cases[] = {
        {"output fails",
         [] {
             LoopbackFaults f;
             f.outOpenFails = true;
             LoopbackCard::SetFaults(f);
         },
         "扫频信号没有播放"},
        {"right input silent",
         [] {
             LoopbackCircuit c = Divider();
             c.filter[1] = LoopbackBiquad{0, 0, 0, 0, 0};
             LoopbackCard::SetCircuit(c);
         },
         "右输入没有收到"},
        {"input unplugged", [] { LoopbackCard::Unplug("card.in"); }, "录音中断了"},
        {"output unplugged", [] { LoopbackCard::Unplug("card.out"); }, "播放在扫频时中断了", true},
        // Following the main window, whose recording stops: no buffers come.
        {"capture stopped",
         [this] {
             Page().ChooseInput(InputChoice{});
             g_pAudioManager->SetState(AUDIO_STOP_RECORD);
         },
         "超时"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.midSweep)
            c.breakIt();
        ASSERT_TRUE(m_pWnd->Measure(CImpedanceWnd::Step::Curve));
        if (c.midSweep) {
            ASSERT_TRUE(WaitFor([&] { return m_pWnd->GetState() == CImpedanceSweep::State::Sweeping; }));
            PumpMessagesFor(std::chrono::milliseconds(300));
            c.breakIt();
        }
        ASSERT_TRUE(WaitFor([&] { return Status().find(c.words) != std::string::npos; }, std::chrono::seconds(15)))
            << Status();
        EXPECT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Idle);
        EXPECT_TRUE(m_pWnd->Curve().empty());
        LoopbackCard::SetFaults(LoopbackFaults{});
        LoopbackCard::SetCircuit(Divider());
        LoopbackCard::Replug("card.in");
        LoopbackCard::Replug("card.out");
        Page().ChooseInput(CardIn());
    }
}

TEST_F(ImpedanceWndTest, ClosingDuringTheSweepStopsItCleanly)
{
    const int nOutputs = LoopbackCard::OpenOutputs();
    ASSERT_TRUE(m_pWnd->Measure(CImpedanceWnd::Step::Curve));
    ASSERT_TRUE(WaitFor([&] { return m_pWnd->GetState() == CImpedanceSweep::State::Sweeping; }));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs + 1);
    PumpMessagesFor(std::chrono::milliseconds(500));
    ASSERT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Sweeping);
    const int nResets = LoopbackCard::OutputResets();
    ASSERT_TRUE(RequestClose(m_pWnd.get()));
    ASSERT_TRUE(WaitFor([&] { return !m_pWnd->IsOpen(); }));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    EXPECT_GT(LoopbackCard::OutputResets(), nResets);
    EXPECT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Idle);
    PumpMessagesFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m_pWnd->Results(), 0);

    // Opened again, it measures afresh. The card's filters hold the
    // resonance's ringing of the sweep cut off until frames pass again, as a
    // real circuit would not: they start afresh.
    LoopbackCard::SetCircuit(Divider());
    ASSERT_TRUE(m_pWnd->Open());
    Type(IDC_Z_REFERENCE, "10");
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    EXPECT_FALSE(m_pWnd->Curve().empty()) << Status();

    // Closed as soon as the analysis runs and opened again at once, before
    // the analysis could have ended: its outcome never shows, and the window
    // shows the curve it had.
    const std::vector<ThieleSmall::Point> before = m_pWnd->Curve();
    const int nResults = m_pWnd->Results();
    ASSERT_TRUE(m_pWnd->Measure(CImpedanceWnd::Step::Curve));
    ASSERT_TRUE(
        WaitFor([&] { return m_pWnd->GetState() == CImpedanceSweep::State::Analysing; }, std::chrono::seconds(20)));
    ASSERT_TRUE(RequestClose(m_pWnd.get()));
    ASSERT_TRUE(WaitFor([&] { return !m_pWnd->IsOpen(); }));
    ASSERT_TRUE(m_pWnd->Open());
    PumpMessagesFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(m_pWnd->Results(), nResults);
    EXPECT_EQ(m_pWnd->GetState(), CImpedanceSweep::State::Idle);
    EXPECT_EQ(m_pWnd->Curve().size(), before.size());
    EXPECT_TRUE(m_pWnd->Parameters().valid);
    EXPECT_EQ(Text(IDC_Z_PARAMS), m_pWnd->ParametersText().Str());
}

} // namespace
