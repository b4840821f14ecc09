// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance from a sweep through the divider of a reference resistor
// and a loudspeaker's electrical model whose impedance is known
// analytically: the left input gets the sweep as played, the right input
// the sweep through Z / (R + Z) (and, where a case says so, the right input's
// own gain and delay against the left, and leads in series with the device),
// applied exactly in the frequency domain.
#include "analysis/Fft.h"
#include "analysis/ImpedanceCurve.h"
#include "analysis/LogSweep.h"
#include "analysis/SweepResponse.h"
#include "analysis/ThieleSmall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// The woofer of the parameter tests: Re 3.2 ohm, fs 42.7 Hz, Qms 5.11,
// Qes 0.415, Le 0.27 mH.
ThieleSmall::Electrical Woofer()
{
    ThieleSmall::Electrical e;
    e.re = 3.2;
    e.fs = 42.7;
    e.qms = 5.11;
    e.res = 39.4;
    e.le = 0.27e-3;
    return e;
}

// played through the transfer h(f) (Hz to the ratio), on n points: the
// forward transform here turns e^(+i w t), so a bin below half the rate
// holds the conjugate frequency.
std::vector<float> Through(const std::vector<double>& played, const std::function<Complex(double)>& h,
                           double sampleRate, size_t nOut)
{
    const uint32_t n = 1u << 19;
    std::vector<double> re(n, 0.0), xr(n), xi(n), yr(n), yi(n);
    std::copy(played.begin(), played.end(), re.begin());
    FftCompute(n, false, re.data(), nullptr, xr.data(), xi.data());
    for (uint32_t k = 0; k <= n / 2; ++k) {
        const double f = sampleRate * k / n;
        Complex g = k == 0 ? Complex(h(1e-3).real()) : h(f);
        if (k == n / 2)
            g = Complex(g.real());
        const Complex lo = Complex(xr[k], xi[k]) * std::conj(g);
        xr[k] = lo.real();
        xi[k] = lo.imag();
        if (k != 0 && k != n / 2) {
            const Complex hi = Complex(xr[n - k], xi[n - k]) * g;
            xr[n - k] = hi.real();
            xi[n - k] = hi.imag();
        }
    }
    FftCompute(n, true, xr.data(), xi.data(), yr.data(), yi.data());
    return std::vector<float>(yr.begin(), yr.begin() + static_cast<std::ptrdiff_t>(nOut));
}

class ImpedanceCurveTest : public ::testing::Test {
  protected:
    ImpedanceCurveTest() : m_sweep(Settings()), m_analysis(m_sweep) {}
    static LogSweep::Settings Settings()
    {
        LogSweep::Settings s;
        s.fromHz = 10;
        s.toHz = 20000;
        return s;
    }

    // The device's channel against the source's: right(f) is what the right
    // input reads of the source.
    std::vector<ResponsePoint> Measure(const std::function<Complex(double)>& right)
    {
        const size_t n = m_sweep.Samples().size() + m_analysis.ExtraSamples(0.1);
        const std::vector<float> left = Through(
            m_sweep.Samples(), [](double) { return Complex(1); }, 48000, n);
        const std::vector<float> device = Through(m_sweep.Samples(), right, 48000, n);
        const ResponseResult result = m_analysis.Analyze(device, left, SweepResponse::Reference::Right);
        EXPECT_EQ(result.status, ResponseResult::Status::Ok);
        return result.points;
    }

    LogSweep m_sweep;
    SweepResponse m_analysis;
};

// The right input's own gain and delay against the left: 3 % low and
// 0.4 sample late.
Complex Mismatch(double hz)
{
    return 0.97 * std::polar(1.0, -2 * kPi * hz * 0.4 / 48000);
}

TEST_F(ImpedanceCurveTest, ReadsALoudspeakersImpedanceThroughItsCalibrations)
{
    const ThieleSmall::Electrical woofer = Woofer();
    const double leads = 0.15; // ohms, in series with the device
    struct Case {
        double referenceOhms;
        bool mismatch; // the inputs differ, and the joined calibration takes it out
        bool withLeads;
    };
    for (const Case& c : {Case{10, false, false}, Case{100, false, false}, Case{47, true, true}}) {
        SCOPED_TRACE(c.referenceOhms);
        const auto input = [&](double hz) { return c.mismatch ? Mismatch(hz) : Complex(1); };
        const auto divider = [&](Complex z) { return z / (c.referenceOhms + z); };
        ImpedanceCurve::Corrections corrections;
        if (c.mismatch)
            corrections.joined = Measure(input);
        if (c.withLeads)
            corrections.leads =
                ImpedanceCurve::FromResponse(Measure([&](double hz) { return input(hz) * divider(leads); }),
                                             c.referenceOhms, ImpedanceCurve::Corrections{corrections.joined, {}});
        const std::vector<ResponsePoint> response = Measure([&](double hz) {
            return input(hz) * divider(ThieleSmall::Model(woofer, hz) + (c.withLeads ? leads : 0.0));
        });
        std::vector<bool> ill;
        const std::vector<ImpedanceCurve::Point> curve =
            ImpedanceCurve::FromResponse(response, c.referenceOhms, corrections, &ill);
        ASSERT_EQ(curve.size(), response.size());
        double worstRatio = 0, worstDegrees = 0;
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_FALSE(ill[i]);
            const Complex z = ThieleSmall::Model(woofer, curve[i].hz);
            worstRatio = std::max(worstRatio, std::fabs(std::abs(curve[i].ohms) / std::abs(z) - 1));
            worstDegrees = std::max(worstDegrees, std::fabs(std::arg(curve[i].ohms / z)) * 180 / kPi);
        }
        EXPECT_LT(worstRatio, 0.01);
        EXPECT_LT(worstDegrees, 1.0);
        EXPECT_NEAR(curve.front().hz, 10, 0.01);
        EXPECT_NEAR(curve.back().hz, 20000, 0.01);

        const ThieleSmall::Electrical fit = ThieleSmall::Fit(curve);
        ASSERT_TRUE(fit.valid);
        EXPECT_NEAR(fit.fs, woofer.fs, 0.005 * woofer.fs);
        EXPECT_NEAR(fit.re, woofer.re, 0.01 * woofer.re);
        EXPECT_NEAR(fit.qms, woofer.qms, 0.02 * woofer.qms);
        const double qes = woofer.qms * woofer.re / woofer.res;
        EXPECT_NEAR(fit.qes, qes, 0.02 * qes);
        EXPECT_NEAR(fit.qts, woofer.qms * qes / (woofer.qms + qes), 0.02 * fit.qts);
    }
}

// Without the joined calibration the inputs' mismatch reads as the device's.
TEST_F(ImpedanceCurveTest, UncalibratedInputsMisreadTheDevice)
{
    const ThieleSmall::Electrical woofer = Woofer();
    const std::vector<ResponsePoint> response = Measure([&](double hz) {
        return Mismatch(hz) * ThieleSmall::Model(woofer, hz) / (47.0 + ThieleSmall::Model(woofer, hz));
    });
    const std::vector<ImpedanceCurve::Point> curve = ImpedanceCurve::FromResponse(response, 47, {});
    double worstRatio = 0;
    for (const ImpedanceCurve::Point& p : curve)
        worstRatio = std::max(worstRatio, std::fabs(std::abs(p.ohms) / std::abs(ThieleSmall::Model(woofer, p.hz)) - 1));
    EXPECT_GT(worstRatio, 0.02);
}

TEST(ImpedanceCurveFormatTest, WritesCsvAndZmaRows)
{
    const std::vector<ImpedanceCurve::Point> curve{{20, std::polar(8.0, 0.5)}, {1000, Complex(6, -2)}};
    EXPECT_EQ(ImpedanceCurve::Csv(curve), "frequency_hz,ohms,phase_deg\n20.000,8.00000,28.648\n"
                                          "1000.000,6.32456,-18.435\n");
    EXPECT_EQ(ImpedanceCurve::Zma(curve), "20.000 8.00000 28.648\n1000.000 6.32456 -18.435\n");
    // A device that draws no current (an open circuit) or all of it.
    std::vector<bool> ill;
    ImpedanceCurve::FromResponse({ResponsePoint{100, 0, 0}, ResponsePoint{200, -120, 0}, ResponsePoint{300, -6, 0}}, 10,
                                 {}, &ill);
    EXPECT_EQ(ill, (std::vector<bool>{true, true, false}));
}

} // namespace
