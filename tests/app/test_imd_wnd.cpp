// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation window on the loopback card, opened directly beside
// the "测量" page whose input it measures: SMPTE and CCIF through the card's
// nonlinear circuit (x + a2 x^2 + a3 x^3) checked against the products of
// that polynomial expanded for the two tones, the standard's tones put in
// when it is chosen, the spectrum around the products, the export, 停止,
// and settings it refuses with a word why.
#include "tests/app/MeasureFixture.h"

#include "app/instruments/ImdWnd.h"
#include "platform/core/NumberText.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace UiDriver;

constexpr double kA2 = 0.02, kA3 = 0.1;

double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

// The products the circuit makes of two sines of peaks A1 (f1) and A2 (f2):
// f2 -+ f1 at a2 A1 A2, f2 -+ 2 f1 and 2 f1 - f2 at 3/4 a3 A1^2 A2, 2 f2 - f1
// at 3/4 a3 A1 A2^2; each tone at A + a3 (3/4 A^3 + 3/2 A B^2). The tones
// play at 32767 of the card's 32768 steps.
struct Expected {
    double imdDb;
    std::vector<double> productDb; // in the order of Intermodulation::Products
};

Expected Analytic(const ImdSettings& s, double levelDbfs)
{
    const double peak = std::pow(10.0, levelDbfs / 20) * 32767 / 32768;
    const double a2 = peak / (1 + s.ratio), a1 = peak - a2;
    const double t1 = a1 + kA3 * (0.75 * a1 * a1 * a1 + 1.5 * a1 * a2 * a2);
    const double t2 = a2 + kA3 * (0.75 * a2 * a2 * a2 + 1.5 * a1 * a1 * a2);
    const double p1 = kA2 * a1 * a2, p2 = 0.75 * kA3 * a1 * a1 * a2, p3 = 0.75 * kA3 * a1 * a2 * a2;
    Expected e;
    if (s.standard == ImdStandard::Smpte) {
        e.imdDb = Db(std::sqrt(2 * p1 * p1 + 2 * p2 * p2) / t2);
        e.productDb = {Db(p1 / t2), Db(p1 / t2), Db(p2 / t2), Db(p2 / t2)};
    } else {
        const double ref = t1 + t2;
        e.imdDb = Db(std::sqrt(p1 * p1 + p2 * p2 + p3 * p3) / ref);
        e.productDb = {Db(p1 / ref), Db(p2 / ref), Db(p3 / ref)};
    }
    return e;
}

class ImdWndTest : public MeasureTest {
  protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        LoopbackCircuit circuit;
        circuit.a2 = kA2;
        circuit.a3 = kA3;
        LoopbackCard::SetCircuit(circuit);
        OpenPage();
        m_pWnd = std::make_unique<CImdWnd>(m_pDlg.get(), &Page().Input());
        ASSERT_TRUE(m_pWnd->Open());
    }
    void TearDown() override
    {
        m_pWnd.reset();
        MeasureTest::TearDown();
    }
    std::string Status() const { return m_pWnd->StatusText().GetString(); }
    std::string Text(UINT nID) const
    {
        CString s;
        m_pWnd->GetDlgItemText(static_cast<int>(nID), s);
        return s.GetString();
    }
    void Type(UINT nID, const char* text) { m_pWnd->SetDlgItemText(static_cast<int>(nID), text); }
    // Starts and waits for two windows analysed.
    bool Measure()
    {
        if (!Click(m_pWnd->GetDlgItem(IDC_IMD_START)))
            return false;
        return WaitFor([&] { return m_pWnd->Meter().Windows() >= 2; }, std::chrono::seconds(20));
    }

    std::unique_ptr<CImdWnd> m_pWnd;
};

TEST_F(ImdWndTest, MeasuresBothStandardsAgainstTheCircuitsPolynomial)
{
    EXPECT_EQ(std::string(AccessibleName(m_pWnd->GetDlgItem(IDC_IMD_READOUT))), "互调结果");
    EXPECT_EQ(Text(IDC_IMD_F1), "60");
    EXPECT_EQ(Text(IDC_IMD_F2), "7000");
    Type(IDC_IMD_LEVEL, "-6");
    for (ImdStandard standard : {ImdStandard::Smpte, ImdStandard::Ccif}) {
        SCOPED_TRACE(ImdStandardName(standard));
        if (standard == ImdStandard::Ccif) {
            // Chosen as a user does: the standard's own tones come in.
            ASSERT_TRUE(PressKey(&m_pWnd->m_cbStandard, VK_DOWN));
            EXPECT_EQ(Text(IDC_IMD_F1), "19000");
            EXPECT_EQ(Text(IDC_IMD_F2), "20000");
            EXPECT_EQ(Text(IDC_IMD_RATIO), "1");
        }
        ASSERT_TRUE(Measure()) << Status();
        EXPECT_EQ(m_pWnd->GetState(), CImdWnd::State::Measuring);
        const ImdReport& r = m_pWnd->Meter().Report();
        ASSERT_EQ(r.status, ImdStatus::Ok) << Status();
        const ImdSettings s = ImdSettings::For(standard);
        EXPECT_EQ(m_pWnd->Meter().Settings().standard, standard);
        const Expected e = Analytic(s, -6);
        EXPECT_NEAR(r.imdDb, e.imdDb, 0.3);
        EXPECT_NEAR(Db(r.imdPercent / 100), e.imdDb, 0.3);
        for (size_t i = 0; i < e.productDb.size(); ++i)
            EXPECT_NEAR(r.products[i].db, e.productDb[i], 0.3) << r.products[i].label;
        // The read-out shows the figures it holds.
        const std::string readout = m_pWnd->ReadoutText().GetString();
        std::string imd;
        AppendFixed(imd, r.imdDb, 2);
        EXPECT_NE(readout.find(imd + " dB"), std::string::npos) << readout;
        EXPECT_NE(readout.find(r.products[0].label), std::string::npos) << readout;
        EXPECT_NE(Status().find("测量中"), std::string::npos) << Status();
        // The picture shows the high tone and the products at their levels
        // (the spectrum's own reading, within its 0.83 dB between bins).
        EXPECT_NEAR(m_pWnd->m_view.LevelAt(s.f2Hz), r.f2Dbfs, 1.0);
        for (const ImdProduct& p : r.products) {
            if (p.db < r.floorDb + 20)
                continue; // f2 -+ 3 f1: none, the noise's
            EXPECT_NEAR(m_pWnd->m_view.LevelAt(p.frequencyHz), p.db + Db(r.reference), 1.0) << p.label;
        }
        EXPECT_LE(m_pWnd->m_view.FrequencyAt(0), r.products.back().frequencyHz);
        // Exported, the figures are the command line's rows.
        const std::string path = m_config + "/imd.csv";
        ASSERT_TRUE(m_pWnd->ExportTo(path.c_str()));
        std::ifstream in(path);
        const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(csv.rfind("quantity,value\nstatus,ok\nstandard,", 0), 0u) << csv;
        EXPECT_NE(csv.find(std::string("\nstandard,") + ImdStandardName(standard) + "\n"), std::string::npos) << csv;
        EXPECT_NE(csv.find("\nimd_db," + imd + "\n"), std::string::npos) << csv;

        ASSERT_TRUE(Click(m_pWnd->GetDlgItem(IDC_IMD_STOP)));
        EXPECT_EQ(m_pWnd->GetState(), CImdWnd::State::Idle);
        EXPECT_NE(Status().find("已停止"), std::string::npos) << Status();
        const int windows = m_pWnd->Meter().Windows();
        WaitFor([] { return false; }, std::chrono::milliseconds(1600));
        EXPECT_EQ(m_pWnd->Meter().Windows(), windows) << "stopped, it measures no more";
    }
}

TEST_F(ImdWndTest, KeepsTheSettingsStartedWithForNextTime)
{
    ASSERT_TRUE(PressKey(&m_pWnd->m_cbStandard, VK_DOWN));
    Type(IDC_IMD_F1, "13011.3");
    Type(IDC_IMD_F2, "14234.5");
    Type(IDC_IMD_RATIO, "2.5");
    Type(IDC_IMD_LEVEL, "-12");
    ASSERT_TRUE(Click(m_pWnd->GetDlgItem(IDC_IMD_START)));
    ASSERT_TRUE(WaitFor([&] { return m_pWnd->GetState() == CImdWnd::State::Measuring; })) << Status();
    m_pWnd.reset();
    m_pWnd = std::make_unique<CImdWnd>(m_pDlg.get(), &Page().Input());
    ASSERT_TRUE(m_pWnd->Open());
    EXPECT_EQ(m_pWnd->m_cbStandard.GetCurSel(), 1);
    EXPECT_EQ(Text(IDC_IMD_F1), "13011.3");
    EXPECT_EQ(Text(IDC_IMD_F2), "14234.5");
    EXPECT_EQ(Text(IDC_IMD_RATIO), "2.5");
    EXPECT_EQ(Text(IDC_IMD_LEVEL), "-12.0");
    EXPECT_EQ(m_pWnd->GetState(), CImdWnd::State::Idle);
}

TEST_F(ImdWndTest, RefusesSettingsItCannotMeasureSayingWhy)
{
    struct Bad {
        UINT nID;
        const char* text;
        const char* said;
    };
    const Bad cases[] = {
        {IDC_IMD_F1, "abc", "f1 应为"},
        {IDC_IMD_RATIO, "20", "幅度比 应为"},
        {IDC_IMD_LEVEL, "3", "电平 应为"},
        {IDC_IMD_F1, "8000", "f1 应低于 f2"},
        // Known only at the input's rate: f2 - 3 f1 below 0 Hz.
        {IDC_IMD_F1, "2500", "无法在 48000 Hz 下测量"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.text);
        Type(IDC_IMD_F1, "60");
        Type(IDC_IMD_RATIO, "4");
        Type(IDC_IMD_LEVEL, "-6");
        Type(b.nID, b.text);
        ASSERT_TRUE(Click(m_pWnd->GetDlgItem(IDC_IMD_START)));
        ASSERT_TRUE(WaitFor([&] { return m_pWnd->GetState() == CImdWnd::State::Idle; })) << Status();
        EXPECT_NE(Status().find(b.said), std::string::npos) << Status();
        EXPECT_EQ(m_pWnd->Meter().Windows(), 0);
    }
}

} // namespace
