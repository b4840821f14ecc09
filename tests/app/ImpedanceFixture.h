// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture of the impedance window's tests: the window on the loopback card,
// opened directly beside the "测量" page whose input it measures, the page
// measuring a card of float samples on which the window plays. The card's
// circuit stands for the divider of a reference resistor and a woofer's
// electrical model (Re and Le in series with a parallel R, L, C), made
// digital by the bilinear transform: the ratio of the right input to the
// left is Z / (R + Z), split between the two channels' filters.
#pragma once

#include "tests/app/MeasureFixture.h"

#include "analysis/ThieleSmall.h"
#include "app/instruments/ImpedanceWnd.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ImpedanceTest {

using cd = std::complex<double>;

inline constexpr double kRate = 48000;
inline constexpr double kReference = 10;
// The woofer: Re 3.2 ohm, Le 0.27 mH, fs 42.7 Hz, Qms 5.11, Res 39.4 ohm.
inline constexpr double kRe = 3.2, kLe = 0.27e-3, kFs = 42.7, kQms = 5.11, kRes = 39.4;

// The motional part's resonance and its Q: the free woofer's, or with a
// mass on its cone or in a box.
struct Motion {
    double fs = kFs;
    double qms = kQms;
};

inline cd Model(double hz, const Motion& m = {})
{
    const cd s(0, 2 * M_PI * hz);
    const double w0 = 2 * M_PI * m.fs;
    return kRe + s * kLe + kRes * (s * w0 / m.qms) / (s * s + s * w0 / m.qms + w0 * w0);
}

// What the digital circuit reads at hz: the model at the bilinear
// transform's warped frequency.
inline cd Expected(double hz)
{
    return Model(kRate / M_PI * std::tan(M_PI * hz / kRate));
}

using Cubic = std::array<double, 4>; // coefficients of x^0..x^3, x = z^-1

// An analogue cubic in s made digital: s = 2 rate (1 - x) / (1 + x), times
// (1 + x)^3.
inline Cubic Bilinear(const Cubic& c)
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
inline double RealRoot(const Cubic& c)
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
inline std::array<double, 3> Deflate(const Cubic& c, double root)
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
inline LoopbackCircuit Divider(double leftGain = 1, int rightDelay = 0, const Motion& m = {}, double leadOhms = 0)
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

inline double WrapDeg(double d)
{
    return std::remainder(d, 360.0);
}

// The largest relative error of |Z| and of the phase in degrees over the
// curve's points from 10 Hz to 20 kHz.
inline std::pair<double, double> WorstError(const std::vector<ThieleSmall::Point>& curve)
{
    double m = 0, p = 0;
    for (const ThieleSmall::Point& pt : curve) {
        const cd e = Expected(pt.hz);
        m = std::max(m, std::fabs(std::abs(pt.ohms) / std::abs(e) - 1));
        p = std::max(p, std::fabs(WrapDeg((std::arg(pt.ohms) - std::arg(e)) * 180 / M_PI)));
    }
    return {m, p};
}

inline LoopbackDevice Device(const std::string& name, DWORD kinds, const std::string& wiredTo)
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
        if (!UiDriver::Click(m_pWnd->GetDlgItem(static_cast<int>(nID))))
            return false;
        return WaitFor([&] { return m_pWnd->Results() > n && m_pWnd->GetState() == CImpedanceSweep::State::Idle; },
                       std::chrono::seconds(20));
    }

    std::unique_ptr<CImpedanceWnd> m_pWnd;
};

} // namespace ImpedanceTest
