// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window on the loopback card, opened directly beside the
// "测量" page whose input it measures. The card's circuit stands for the
// divider of a reference resistor and a woofer's electrical model (Re and Le
// in series with a parallel R, L, C), made digital by the bilinear
// transform: the ratio of the right input to the left is Z / (R + Z), split
// between the two channels' filters. Checked through the window: |Z| and
// its phase against the model, the fitted parameters, an inputs' mismatch
// taken out by the joined-inputs calibration, the exports' rows, a bad
// reference refused, sweeps that do not come back, and closing mid-sweep.
#include "tests/app/MeasureFixture.h"

#include "analysis/ImpedanceCurve.h"
#include "app/common/ImpedanceStore.h"
#include "app/instruments/ImpedanceWnd.h"
#include "platform/core/Profile.h"

#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;
using cd = std::complex<double>;

constexpr double kRate = 48000;
constexpr double kReference = 10;
// The woofer: Re 3.2 ohm, Le 0.27 mH, fs 42.7 Hz, Qms 5.11, Res 39.4 ohm.
constexpr double kRe = 3.2, kLe = 0.27e-3, kFs = 42.7, kQms = 5.11, kRes = 39.4;

// The motional part's resonance and its Q: the free woofer's, or with a
// mass on its cone or in a box.
struct Motion {
    double fs = kFs;
    double qms = kQms;
};

cd Model(double hz, const Motion& m = {})
{
    const cd s(0, 2 * M_PI * hz);
    const double w0 = 2 * M_PI * m.fs;
    return kRe + s * kLe + kRes * (s * w0 / m.qms) / (s * s + s * w0 / m.qms + w0 * w0);
}

// What the digital circuit reads at hz: the model at the bilinear
// transform's warped frequency.
cd Expected(double hz)
{
    return Model(kRate / M_PI * std::tan(M_PI * hz / kRate));
}

using Cubic = std::array<double, 4>; // coefficients of x^0..x^3, x = z^-1

// An analogue cubic in s made digital: s = 2 rate (1 - x) / (1 + x), times
// (1 + x)^3.
Cubic Bilinear(const Cubic& c)
{
    const double k = 2 * kRate;
    Cubic out{};
    for (int n = 0; n <= 3; ++n) {
        // (1 - x)^n (1 + x)^(3 - n), expanded.
        std::array<double, 4> p{1, 0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const double sign = i < n ? -1.0 : 1.0;
            for (int j = 3; j > 0; --j)
                p[j] += sign * p[j - 1];
        }
        for (int j = 0; j <= 3; ++j)
            out[j] += c[n] * std::pow(k, n) * p[j];
    }
    return out;
}

// The cubic's real root (Durand-Kerner), for its factor 1 - x / root.
double RealRoot(const Cubic& c)
{
    std::array<cd, 3> r{cd(0.4, 0.9), cd(0.4, 0.9) * cd(0.4, 0.9), cd(0.4, 0.9) * cd(0.4, 0.9) * cd(0.4, 0.9)};
    auto f = [&](cd x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; };
    for (int it = 0; it < 500; ++it)
        for (int i = 0; i < 3; ++i) {
            cd d = c[3];
            for (int j = 0; j < 3; ++j)
                if (j != i)
                    d *= r[i] - r[j];
            r[i] -= f(r[i]) / d;
        }
    size_t best = 0;
    for (size_t i = 1; i < 3; ++i)
        if (std::fabs(r[i].imag()) < std::fabs(r[best].imag()))
            best = i;
    return r[best].real();
}

// c divided by (1 - x / root): the quadratic left.
std::array<double, 3> Deflate(const Cubic& c, double root)
{
    // c(x) = (1 - x / root) (q0 + q1 x + q2 x^2)
    std::array<double, 3> q{};
    q[0] = c[0];
    q[1] = c[1] + q[0] / root;
    q[2] = c[2] + q[1] / root;
    return q;
}

// The divider Z / (R + Z) as the left channel's first-order filter and the
// right's biquad, the right over the left being the ratio; scaled so that
// neither passes more than the source. leftGain and rightDelay add a
// mismatch of the inputs.
// leadOhms adds leads' resistance in series with the woofer.
LoopbackCircuit Divider(double leftGain = 1, int rightDelay = 0, const Motion& m = {}, double leadOhms = 0)
{
    const double w0 = 2 * M_PI * m.fs, q = m.qms, re = kRe + leadOhms;
    const Cubic nz{re * w0 * w0, re * w0 / q + kLe * w0 * w0 + kRes * w0 / q, re + kLe * w0 / q, kLe};
    const Cubic den{nz[0] + kReference * w0 * w0, nz[1] + kReference * w0 / q, nz[2] + kReference, nz[3]};
    const Cubic p = Bilinear(nz), d = Bilinear(den);
    const double rp = RealRoot(p), rd = RealRoot(d);
    const std::array<double, 3> pq = Deflate(p, rp), dq = Deflate(d, rd);
    // Left: (1 - x / rd) / (1 - x / rp); right: pq / dq.
    auto left = [&](double hz) {
        const cd x = std::polar(1.0, -2 * M_PI * hz / kRate);
        return (1.0 - x / rd) / (1.0 - x / rp);
    };
    double peak = 0;
    for (double hz = 1; hz < kRate / 2; hz *= 1.01)
        peak = std::max(peak, std::abs(left(hz)));
    const double k = 1 / peak;
    LoopbackCircuit c;
    c.filter[0] = LoopbackBiquad{k * leftGain, -k * leftGain / rd, 0, -1 / rp, 0};
    c.filter[1] = LoopbackBiquad{k * pq[0] / dq[0], k * pq[1] / dq[0], k * pq[2] / dq[0], dq[1] / dq[0], dq[2] / dq[0]};
    c.delayFrames[0] = 37;
    c.delayFrames[1] = 37 + rightDelay;
    return c;
}

double WrapDeg(double d)
{
    return std::remainder(d, 360.0);
}

// The largest relative error of |Z| and of the phase in degrees over the
// curve's points from 10 Hz to 20 kHz.
std::pair<double, double> WorstError(const std::vector<ThieleSmall::Point>& curve)
{
    double m = 0, p = 0;
    for (const ThieleSmall::Point& pt : curve) {
        const cd e = Expected(pt.hz);
        m = std::max(m, std::fabs(std::abs(pt.ohms) / std::abs(e) - 1));
        p = std::max(p, std::fabs(WrapDeg((std::arg(pt.ohms) - std::arg(e)) * 180 / M_PI)));
    }
    return {m, p};
}

LoopbackDevice Device(const std::string& name, DWORD kinds, const std::string& wiredTo)
{
    LoopbackDevice d;
    d.name = name;
    d.description = name;
    d.sampleKinds = kinds;
    d.wiredTo = wiredTo;
    return d;
}

class ImpedanceWndTest : public MeasureTest {
  protected:
    static InputChoice CardIn()
    {
        InputChoice in;
        in.device = "card.in";
        in.rate = static_cast<int>(kRate);
        in.format = SampleFormat::F32;
        return in;
    }
    // The window plays on a card of float samples and the page measures its
    // input in float, as the engines' accuracy is stated for: 16 bits would
    // add their rounding, magnified where the device is far larger than the
    // reference.
    void SetUp() override
    {
        MeasureTest::SetUp();
        constexpr DWORD kFloat = WAVE_SAMPLES_S16 | WAVE_SAMPLES_F32;
        LoopbackCard::SetDevices(
            {Device("loopback.capture", WAVE_SAMPLES_S16, "loopback.playback"), Device("card.in", kFloat, "card.out")},
            {Device("loopback.playback", WAVE_SAMPLES_S16, ""), Device("card.out", kFloat, "")});
        LoopbackCard::SetCircuit(Divider());
        OpenPage();
        Page().ChooseInput(CardIn());
        ASSERT_TRUE(Page().Input().Capturing());
        m_pWnd = std::make_unique<CImpedanceWnd>(m_pDlg.get(), &Page().Input());
        m_pWnd->SetOutput("card.out", SampleFormat::F32);
        ASSERT_TRUE(m_pWnd->Open());
        Type(IDC_Z_REFERENCE, "10");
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
    // Clicks nID and waits for the sweep's end.
    bool Sweep(UINT nID)
    {
        const int n = m_pWnd->Results();
        if (!Click(m_pWnd->GetDlgItem(static_cast<int>(nID))))
            return false;
        return WaitFor([&] { return m_pWnd->Results() > n && m_pWnd->GetState() == CImpedanceSweep::State::Idle; },
                       std::chrono::seconds(20));
    }

    std::unique_ptr<CImpedanceWnd> m_pWnd;
};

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
