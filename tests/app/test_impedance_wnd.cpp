// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window's measurement through the loopback card's divider
// (ImpedanceFixture): |Z| and its phase against the woofer's model, the
// fitted parameters, a resistor that has none, an inputs' mismatch and
// leads taken out by the calibrations, the mechanical parameters by added
// mass or closed box, and the plot's cursor and scales.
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

TEST_F(ImpedanceWndTest, MeasuresTheWoofersCurveAndParameters)
{
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    const std::vector<ThieleSmall::Point>& curve = m_pWnd->Curve();
    ASSERT_GT(curve.size(), 400u) << Status();
    EXPECT_NEAR(curve.front().hz, 10, 0.01);
    EXPECT_NEAR(curve.back().hz, 20000, 1);
    const auto [dMag, dPhase] = WorstError(curve);
    EXPECT_LT(dMag, 0.01);
    EXPECT_LT(dPhase, 1.0);

    const ThieleSmall::Electrical& e = m_pWnd->Parameters();
    ASSERT_TRUE(e.valid) << m_pWnd->ParametersText().GetString();
    const double qes = kQms * kRe / kRes, qts = kQms * qes / (kQms + qes);
    EXPECT_NEAR(e.fs / kFs, 1, 0.005);
    EXPECT_NEAR(e.re / kRe, 1, 0.01);
    EXPECT_NEAR(e.qms / kQms, 1, 0.02);
    EXPECT_NEAR(e.qes / qes, 1, 0.02);
    EXPECT_NEAR(e.qts / qts, 1, 0.02);
    // The read-out beside the plot says them.
    const std::string text = Text(IDC_Z_PARAMS);
    for (const char* name : {"Re", "fs", "Qms", "Qes", "Qts", "Le"})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
    EXPECT_NE(text.find("42.7 Hz"), std::string::npos) << text;
}

// A resistor in the woofer's place: its curve, flat and real, and no
// loudspeaker parameters, with ThieleSmall's reason in the read-out.
TEST_F(ImpedanceWndTest, AResistorGivesItsCurveAndTheReasonForNoParameters)
{
    constexpr double kOhms = 47;
    LoopbackCircuit c;
    c.filter[1].b0 = kOhms / (kReference + kOhms);
    c.delayFrames[0] = c.delayFrames[1] = 37;
    LoopbackCard::SetCircuit(c);
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    ASSERT_FALSE(m_pWnd->Curve().empty()) << Status();
    for (const ThieleSmall::Point& p : m_pWnd->Curve()) {
        ASSERT_NEAR(std::abs(p.ohms) / kOhms, 1, 0.01) << p.hz;
        ASSERT_NEAR(std::arg(p.ohms) * 180 / M_PI, 0, 1) << p.hz;
    }
    EXPECT_FALSE(m_pWnd->Parameters().valid);
    EXPECT_EQ(m_pWnd->Parameters().problem, ThieleSmall::Problem::NoResonance);
    EXPECT_NE(Text(IDC_Z_PARAMS).find("没有谐振峰"), std::string::npos) << Text(IDC_Z_PARAMS);
}

TEST_F(ImpedanceWndTest, TheJoinedInputsCalibrationTakesOutTheirMismatch)
{
    // The left input reads 4 % low and the right one frame late.
    LoopbackCircuit joined;
    joined.filter[0].b0 = 0.96;
    joined.delayFrames[0] = 37;
    joined.delayFrames[1] = 38;
    LoopbackCard::SetCircuit(Divider(0.96, 1));
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    EXPECT_GT(WorstError(m_pWnd->Curve()).first, 0.03);
    EXPECT_NE(Status().find("未做两输入并联校准"), std::string::npos) << Status();

    LoopbackCard::SetCircuit(joined);
    ASSERT_TRUE(Sweep(IDC_Z_CAL_JOINED)) << Status();
    EXPECT_FALSE(ImpedanceStore::Read(48000).joined.empty());
    EXPECT_NE(Text(IDC_Z_CAL_STATE).find("两输入并联：已做"), std::string::npos) << Text(IDC_Z_CAL_STATE);

    LoopbackCard::SetCircuit(Divider(0.96, 1));
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    const auto [dMag, dPhase] = WorstError(m_pWnd->Curve());
    EXPECT_LT(dMag, 0.01);
    EXPECT_LT(dPhase, 1.0);

    // Cleared, the mismatch is in the curve again.
    ASSERT_TRUE(Click(m_pWnd->GetDlgItem(IDC_Z_CAL_CLEAR)));
    EXPECT_TRUE(ImpedanceStore::Read(48000).joined.empty());
    EXPECT_NE(Text(IDC_Z_CAL_STATE).find("两输入并联：未做"), std::string::npos) << Text(IDC_Z_CAL_STATE);
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    EXPECT_GT(WorstError(m_pWnd->Curve()).first, 0.03);
}

// The woofer's mechanics behind the model: a moving mass of 20 g with the
// compliance, losses and force factor that give fs, Qms and Res; a cone of
// 130 cm^2. A mass on the cone lowers fs, a box's air stiffens it; neither
// changes Res.
TEST_F(ImpedanceWndTest, ReadsTheMechanicalParametersByAddedMassOrClosedBox)
{
    constexpr double kMms = 0.02, kSd = 0.013;
    const double w0 = 2 * M_PI * kFs;
    const double cms = 1 / (w0 * w0 * kMms), rms = w0 * kMms / kQms, bl = std::sqrt(kRes * rms);
    const double vas = ThieleSmall::kRho * ThieleSmall::kSoundSpeed * ThieleSmall::kSoundSpeed * cms * kSd * kSd;
    // The driver as it is measured again: its mass and compliance then.
    auto motion = [&](double mass, double compliance) {
        const double w = 1 / std::sqrt(mass * compliance);
        return Motion{w / (2 * M_PI), w * mass / rms};
    };
    struct Case {
        const char* what;
        int method; // the list's choice
        UINT nID;   // where the mass or the volume is typed
        const char* typed;
        Motion second;
    };
    const double cb = 0.010 / (ThieleSmall::kRho * ThieleSmall::kSoundSpeed * ThieleSmall::kSoundSpeed * kSd * kSd);
    const Case cases[] = {
        {"10 g added", 0, IDC_Z_MASS, "10", motion(kMms + 0.010, cms)},
        {"10 L box", 1, IDC_Z_VOLUME, "10", motion(kMms, cms * cb / (cms + cb))},
    };
    // Before the free woofer's curve there is nothing to compare with.
    ASSERT_FALSE(m_pWnd->Measure(CImpedanceWnd::Step::Second));
    EXPECT_NE(Status().find("请先测量"), std::string::npos) << Status();
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pWnd->m_cbMethod.SetCurSel(c.method);
        Type(c.nID, c.typed);
        Type(IDC_Z_SD, "130");
        LoopbackCard::SetCircuit(Divider(1, 0, c.second));
        ASSERT_TRUE(Sweep(IDC_Z_MEASURE_SECOND)) << Status();
        const ThieleSmall::Mechanical& m = m_pWnd->MechanicalParameters();
        ASSERT_TRUE(m.valid) << m_pWnd->ParametersText().GetString();
        EXPECT_NEAR(m.mms / kMms, 1, 0.02);
        EXPECT_NEAR(m.cms / cms, 1, 0.02);
        EXPECT_NEAR(m.bl / bl, 1, 0.02);
        EXPECT_NEAR(m.vas / vas, 1, 0.02);
        EXPECT_NE(m_pWnd->ParametersText().Str().find("Vas"), std::string::npos);
        // The free woofer's curve and parameters stay what is shown.
        EXPECT_NEAR(m_pWnd->Parameters().fs / kFs, 1, 0.005);
        LoopbackCard::SetCircuit(Divider());
    }
    // A mass that is no mass is refused, nothing measured.
    m_pWnd->m_cbMethod.SetCurSel(0);
    for (const char* typed : {"0", "-5", "x"}) {
        Type(IDC_Z_MASS, typed);
        EXPECT_FALSE(m_pWnd->Measure(CImpedanceWnd::Step::Second)) << typed;
        EXPECT_NE(Status().find("附加质量无效"), std::string::npos) << Status();
    }
}

TEST_F(ImpedanceWndTest, TheShortedDeviceCalibrationTakesOffTheLeads)
{
    constexpr double kLeads = 0.4;
    LoopbackCard::SetCircuit(Divider(1, 0, {}, kLeads));
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    EXPECT_NEAR(m_pWnd->Parameters().re, kRe + kLeads, 0.03);
    // The device shorted: the leads alone, a resistor, across the right input.
    LoopbackCircuit shorted;
    shorted.filter[1].b0 = kLeads / (kReference + kLeads);
    shorted.delayFrames[0] = shorted.delayFrames[1] = 37;
    LoopbackCard::SetCircuit(shorted);
    ASSERT_TRUE(Sweep(IDC_Z_CAL_SHORT)) << Status();
    const std::vector<ImpedanceCurve::Point> leads = ImpedanceStore::Read(48000).leads;
    ASSERT_FALSE(leads.empty());
    EXPECT_NEAR(std::abs(ThieleSmall::At(leads, 1000)), kLeads, 0.004);
    EXPECT_NE(Text(IDC_Z_CAL_STATE).find("器件短路：已做"), std::string::npos) << Text(IDC_Z_CAL_STATE);

    LoopbackCard::SetCircuit(Divider(1, 0, {}, kLeads));
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    const auto [dMag, dPhase] = WorstError(m_pWnd->Curve());
    EXPECT_LT(dMag, 0.01);
    EXPECT_LT(dPhase, 1.0);
    EXPECT_NEAR(m_pWnd->Parameters().re / kRe, 1, 0.01);
}

// The plot's cursor reads the point under it; the ohm scale is logarithmic
// or linear as the check box says, and the choice is kept.
TEST_F(ImpedanceWndTest, ThePlotReadsTheCursorOnEitherOhmScale)
{
    ASSERT_TRUE(Sweep(IDC_Z_MEASURE)) << Status();
    CImpedanceView& view = m_pWnd->m_view;
    EXPECT_TRUE(view.LogOhms());
    view.SetCursor(view.XOfHz(kFs));
    const ThieleSmall::Point* p = view.PointAt(view.XOfHz(kFs));
    ASSERT_NE(p, nullptr);
    EXPECT_LT(std::fabs(std::log(p->hz / kFs)), std::log(2.0) / 12);
    CString want;
    want.Format("光标 %.1f Hz  %.3g Ω  %.1f°", p->hz, std::abs(p->ohms), std::arg(p->ohms) * 180 / M_PI);
    EXPECT_EQ(std::string(view.CursorText().Str()), want.Str());
    struct Scale {
        bool log;
        double low; // ohms at the plot's bottom
    };
    for (const Scale& s : {Scale{false, 0}, Scale{true, 1}}) {
        ASSERT_TRUE(Click(&m_pWnd->m_chkLogOhms));
        EXPECT_EQ(view.LogOhms(), s.log);
        EXPECT_EQ(GetProfileInt("impedance_wnd", "log_ohms", -1), s.log ? 1 : 0);
        EXPECT_EQ(view.LowOhms(), s.low);
        // The scale holds the curve: its peak near the top, Re above the
        // bottom.
        const RECT rc = view.PlotRect();
        EXPECT_GE(view.HighOhms(), std::abs(Expected(kFs)));
        EXPECT_GT(view.YOfOhms(std::abs(Expected(kFs))), rc.top + (rc.bottom - rc.top) / 20);
        EXPECT_LT(view.YOfOhms(kRe), rc.bottom - 1);
        // The half-way mark: a geometric mean on the log scale, an
        // arithmetic one on the linear.
        const double mid = s.log ? std::sqrt(view.LowOhms() * view.HighOhms()) : view.HighOhms() / 2;
        EXPECT_NEAR(view.YOfOhms(mid), (rc.top + rc.bottom - 1) / 2.0, 1.0);
    }
}

} // namespace
