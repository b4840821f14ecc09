// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response measurement against analytic values: a sweep sent
// through a delay of whole or fractional samples, biquad filters and a
// polynomial nonlinearity, rounded to 16 bits on the way back, must read as
// the delay, the filters' responses and the nonlinearity's harmonics; the
// level checks must tell an overload, a weak or missing signal, a sweep that
// came back too late, and the noise's level.
#include "analysis/Fft.h"
#include "analysis/SweepResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double kRate = 48000;
constexpr double kPi = std::numbers::pi;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    Complex At(double f) const
    {
        const Complex z1 = std::polar(1.0, -2 * kPi * f / kRate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

// Coefficients after the well-known audio EQ cookbook formulas.
Biquad LowPass(double f0, double q)
{
    const double w = 2 * kPi * f0 / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

Biquad Peaking(double f0, double q, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40), w = 2 * kPi * f0 / kRate, alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w), a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * c / a0, (1 - alpha * a) / a0, -2 * c / a0, (1 - alpha / a) / a0};
}

// What the system under test does to what it is sent.
struct Path {
    double delay = 0; // samples, band-limited (a whole number or not)
    Biquad filter;
    double gain = 1, a2 = 0, a3 = 0; // y = gain x + a2 x^2 + a3 x^3
    double noiseRms = 0;
};

// The spectrum of n points of x (zero-padded), in the library's convention
// X[k] = sum x[t] e^(+2 pi i kt/n).
std::vector<Complex> Spectrum(const std::vector<double>& x, uint32_t n)
{
    std::vector<double> re(n, 0.0), xr(n), xi(n);
    std::copy_n(x.begin(), std::min<size_t>(x.size(), n), re.begin());
    FftCompute(n, false, re.data(), nullptr, xr.data(), xi.data());
    std::vector<Complex> bins(n);
    for (uint32_t k = 0; k < n; ++k)
        bins[k] = Complex(xr[k], xi[k]);
    return bins;
}

// The band-limited signal of `bins` (of bins.size() points) on n points,
// n / bins.size() times the rate or less, each bin first turned by
// `turn(frequency in cycles per sample of the bins' rate)`.
template <typename Turn> std::vector<double> Resampled(const std::vector<Complex>& bins, uint32_t n, Turn turn)
{
    const auto m = static_cast<uint32_t>(bins.size());
    const uint32_t keep = std::min(m, n) / 2;
    std::vector<double> re(n, 0.0), im(n, 0.0), yr(n), yi(n);
    for (uint32_t k = 0; k <= keep; ++k) {
        for (int side : {1, -1}) {
            if (side < 0 && (k == 0 || k == keep))
                continue;
            const uint32_t from = side > 0 ? k : m - k, to = side > 0 ? k : n - k;
            Complex v = bins[from] * turn(side * static_cast<double>(k) / m) * (static_cast<double>(n) / m);
            if (k == keep) // the band edge's bin, split evenly between both signs
                v = Complex(v.real(), 0);
            re[to] = v.real();
            im[to] = v.imag();
        }
    }
    FftCompute(n, true, re.data(), im.data(), yr.data(), yi.data());
    return yr;
}

// The recording of `played` through the path: nRec samples rounded to 16
// bits and clipped at full scale. The nonlinearity works at four times the
// rate and is band-limited back, as an analogue circuit before the card's
// anti-alias filter would be; the delay turns the phase of every bin, exact
// for a band-limited signal.
std::vector<float> Record(const std::vector<double>& played, const Path& path, size_t nRec)
{
    const auto n = static_cast<uint32_t>(1u << 19);
    std::vector<Complex> bins = Spectrum(played, n);
    if (path.a2 != 0 || path.a3 != 0) {
        std::vector<double> fast = Resampled(bins, 4 * n, [](double) { return Complex(1); });
        for (double& x : fast)
            x = path.gain * x + path.a2 * x * x + path.a3 * x * x * x;
        bins = Spectrum(fast, 4 * n);
    } else {
        for (Complex& v : bins)
            v *= path.gain;
    }
    // A delay turns bin k by e^(+i w d) in this convention.
    const std::vector<double> re =
        Resampled(bins, n, [&](double f) { return std::polar(1.0, 2 * kPi * f * path.delay); });
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 1);
    const Biquad& b = path.filter;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> rec(nRec);
    for (size_t i = 0; i < nRec; ++i) {
        const double x = re[i];
        const double y = b.b0 * x + b.b1 * x1 + b.b2 * x2 - b.a1 * y1 - b.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const double v = std::round((y + path.noiseRms * gauss(random)) * 32768);
        rec[i] = static_cast<float>(std::clamp(v, -32768.0, 32767.0) / 32768);
    }
    return rec;
}

double Wrapped(double degrees)
{
    return std::remainder(degrees, 360.0);
}

class SweepResponseTest : public ::testing::Test {
  protected:
    SweepResponseTest() : m_sweep(LogSweep::Settings{}), m_analysis(m_sweep) {}

    size_t RecordLength() const { return m_sweep.Samples().size() + m_analysis.ExtraSamples(0.3); }
    std::vector<float> Through(const Path& path) { return Record(m_sweep.Samples(), path, RecordLength()); }

    LogSweep m_sweep;
    SweepResponse m_analysis;
};

TEST_F(SweepResponseTest, DelaysAndFiltersReadAsTheirAnalyticResponse)
{
    struct Case {
        const char* name;
        double delay;
        Biquad filter;
        SweepResponse::Reference reference;
        double toleranceDb, toleranceDeg;
    };
    using R = SweepResponse::Reference;
    const Biquad wire;
    const Case cases[] = {
        {"no delay", 0, wire, R::Sweep, 0.05, 0.5},
        {"37 samples", 37, wire, R::Sweep, 0.05, 0.5},
        {"123.4 samples", 123.4, wire, R::Sweep, 0.05, 0.5},
        {"4800.73 samples", 4800.73, wire, R::Sweep, 0.05, 0.5},
        // The recording started after the sweep's lead had begun to play.
        {"81.5 samples early", -81.5, wire, R::Sweep, 0.05, 0.5},
        {"123.4 samples, right as reference", 123.4, wire, R::Right, 0.05, 0.5},
        {"low-pass 1 kHz Q 0.707", 100.25, LowPass(1000, 0.707), R::Sweep, 0.1, 1},
        {"low-pass 1 kHz, right as reference", 100.25, LowPass(1000, 0.707), R::Right, 0.1, 1},
        {"peaking 3 kHz Q 2 +4 dB", 10.5, Peaking(3000, 2, 4), R::Sweep, 0.1, 1},
        {"peaking 100 Hz Q 1 -12 dB, right as reference", 500, Peaking(100, 1, -12), R::Right, 0.1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path;
        path.delay = c.delay;
        path.filter = c.filter;
        const std::vector<float> left = Through(path);
        std::vector<float> right;
        if (c.reference == R::Right) {
            path.filter = wire;
            right = Through(path);
        }
        const ResponseResult r = m_analysis.Analyze(left, right, c.reference);
        ASSERT_EQ(r.status, ResponseResult::Status::Ok);
        ASSERT_GE(r.points.size(), 100u);
        EXPECT_DOUBLE_EQ(r.points.front().frequencyHz, 20);
        EXPECT_DOUBLE_EQ(r.points.back().frequencyHz, 20000);
        const bool straight = c.filter.b0 == 1 && c.filter.a1 == 0;
        if (straight || c.reference == R::Right) {
            EXPECT_NEAR(r.latencySamples, c.delay, 0.01);
        }
        EXPECT_NEAR(r.latencyMs, r.latencySamples / 48, 1e-9);
        double worstDb = 0, worstDeg = 0;
        for (const ResponsePoint& p : r.points) {
            Complex expected = c.filter.At(p.frequencyHz);
            if (c.reference == R::Sweep) // the latency taken out is the one reported
                expected *= std::polar(1.0, 2 * kPi * p.frequencyHz * (r.latencySamples - c.delay) / kRate);
            const double db = 20 * std::log10(std::abs(expected));
            if (db < -40)
                continue;
            worstDb = std::max(worstDb, std::fabs(p.magnitudeDb - db));
            worstDeg = std::max(worstDeg, std::fabs(Wrapped(p.phaseDeg - std::arg(expected) * 180 / kPi)));
        }
        EXPECT_LE(worstDb, c.toleranceDb);
        EXPECT_LE(worstDeg, c.toleranceDeg);
    }
}

TEST_F(SweepResponseTest, APolynomialGivesItsAnalyticHarmonics)
{
    // y = x + a2 x^2 + a3 x^3 on a sine of peak A gives H2 = a2 A^2 / 2 and
    // H3 = a3 A^3 / 4 over a fundamental of A + 3 a3 A^3 / 4.
    struct Case {
        double a2, a3;
        double toleranceDb; // what the 16-bit rounding leaves at this level
    };
    const double amplitude = std::pow(10.0, -6 / 20.0);
    for (const Case& c : {Case{0.1, 0.3, 0.2}, Case{0.01, 0.03, 0.2}, Case{0.001, 0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "a2 " << c.a2 << " a3 " << c.a3);
        Path path;
        path.delay = 20.3;
        path.a2 = c.a2;
        path.a3 = c.a3;
        const ResponseResult r = m_analysis.Analyze(Through(path), {}, SweepResponse::Reference::Sweep);
        ASSERT_EQ(r.status, ResponseResult::Status::Ok);
        const double fundamental = 1 + 0.75 * c.a3 * amplitude * amplitude;
        const double expected[2] = {20 * std::log10(c.a2 * amplitude / 2 / fundamental),
                                    20 * std::log10(c.a3 * amplitude * amplitude / 4 / fundamental)};
        int checked[2] = {};
        for (const ResponsePoint& p : r.points) {
            EXPECT_NEAR(p.magnitudeDb, 20 * std::log10(fundamental), 0.05) << p.frequencyHz;
            const double measured[2] = {p.h2Db, p.h3Db};
            for (int h = 0; h < 2; ++h) {
                // Measured up to where the harmonic reaches 20 kHz.
                EXPECT_EQ(std::isnan(measured[h]), (h + 2) * p.frequencyHz > 20000 * (1 + 1e-9)) << p.frequencyHz;
                if (std::isnan(measured[h]) || p.frequencyHz < 40)
                    continue;
                if (expected[h] > -80) {
                    EXPECT_NEAR(measured[h], expected[h], c.toleranceDb) << "H" << h + 2 << " at " << p.frequencyHz;
                    ++checked[h];
                } else {
                    EXPECT_LT(measured[h], -80) << "H" << h + 2 << " at " << p.frequencyHz;
                }
            }
        }
        EXPECT_GT(checked[0], 100);
    }
}

TEST_F(SweepResponseTest, TheLevelChecksTellOverloadWeakSignalLateSweepAndNoise)
{
    struct Case {
        const char* name;
        Path path;
        ResponseResult::Status status;
        double snrDb; // NaN: not checked
    };
    const double nan = std::nan("");
    Path loud, faint, quiet, noisy, late;
    loud.gain = 2.5; // a -6 dBFS sweep reaches 2 dB over full scale
    faint.gain = 1e-4;
    faint.noiseRms = 1e-4;
    quiet.gain = 0;
    noisy.noiseRms = 1e-3;     // -60 dB against the sweep's mean square A^2/2 = 0.125 (-9 dB)
    late.delay = 0.65 * kRate; // the sweep's end beyond the recording's by 0.05 s
    const Case cases[] = {
        {"overload", loud, ResponseResult::Status::Overload, nan},
        {"sweep under the noise", faint, ResponseResult::Status::TooWeak, nan},
        {"nothing came back", quiet, ResponseResult::Status::TooWeak, nan},
        {"noise 51 dB down", noisy, ResponseResult::Status::Ok, 10 * std::log10(0.125 / 1e-6)},
        {"later than the recording reaches", late, ResponseResult::Status::Truncated, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResponseResult r = m_analysis.Analyze(Through(c.path), {}, SweepResponse::Reference::Sweep);
        EXPECT_EQ(r.status, c.status);
        // Figures only for a sweep that came back whole and clear of the noise.
        const bool figures = c.status == ResponseResult::Status::Ok || c.status == ResponseResult::Status::Overload;
        EXPECT_EQ(r.points.empty(), !figures);
        if (!std::isnan(c.snrDb)) {
            EXPECT_NEAR(r.snrDb, c.snrDb, 0.5);
        }
    }
    // A reference input that stays silent is as weak as a measured one.
    Path wire;
    const ResponseResult r = m_analysis.Analyze(Through(wire), Through(quiet), SweepResponse::Reference::Right);
    EXPECT_EQ(r.status, ResponseResult::Status::TooWeak);
}

TEST_F(SweepResponseTest, SmoothingAveragesThePowerOverItsFractionOfAnOctave)
{
    // A narrow peak read through each smoothing: at its centre, the power
    // mean of the analytic response over the band.
    const Biquad peak = Peaking(2000, 8, 4);
    Path path;
    path.filter = peak;
    const std::vector<float> rec = Through(path);
    using S = SweepResponse::Smoothing;
    for (const auto& [smoothing, fraction] :
         {std::pair{S::None, 0}, std::pair{S::Third, 3}, std::pair{S::Sixth, 6}, std::pair{S::Twelfth, 12}}) {
        SCOPED_TRACE(fraction);
        const ResponseResult r = m_analysis.Analyze(rec, {}, SweepResponse::Reference::Sweep, smoothing);
        ASSERT_EQ(r.status, ResponseResult::Status::Ok);
        // 2000 Hz is not on the grid from 20 Hz: the nearest point.
        const ResponsePoint& p = *std::min_element(r.points.begin(), r.points.end(), [](const auto& a, const auto& b) {
            return std::fabs(std::log(a.frequencyHz / 2000)) < std::fabs(std::log(b.frequencyHz / 2000));
        });
        double power = std::norm(peak.At(p.frequencyHz));
        if (fraction > 0) {
            const double lo = p.frequencyHz * std::exp2(-0.5 / fraction),
                         hi = p.frequencyHz * std::exp2(0.5 / fraction);
            power = 0;
            const int steps = 2000;
            for (int i = 0; i < steps; ++i)
                power += std::norm(peak.At(lo + (hi - lo) * (i + 0.5) / steps)) / steps;
        }
        EXPECT_NEAR(p.magnitudeDb, 10 * std::log10(power), 0.05);
    }
    // A plain wire stays flat to the band's edges under every smoothing: the
    // band takes in nothing beyond what the sweep drove (a third of an octave
    // about 20 kHz read 0.55 dB low from the fall above it).
    const std::vector<float> wire = Through(Path{});
    for (const S smoothing : {S::Third, S::Sixth, S::Twelfth}) {
        const ResponseResult r = m_analysis.Analyze(wire, {}, SweepResponse::Reference::Sweep, smoothing);
        ASSERT_EQ(r.status, ResponseResult::Status::Ok);
        for (const ResponsePoint& p : r.points)
            ASSERT_NEAR(p.magnitudeDb, 0.0, 0.02) << p.frequencyHz << " Hz";
    }
}

} // namespace
