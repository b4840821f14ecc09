// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ThieleSmall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Solves a x = b for x in place (b), by elimination with partial pivoting;
// false when a is singular.
template <size_t N> bool Solve(std::array<std::array<double, N>, N> a, std::array<double, N>& b)
{
    for (size_t c = 0; c < N; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < N; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-300))
            return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (size_t r = c + 1; r < N; ++r) {
            const double k = a[r][c] / a[c][c];
            for (size_t j = c; j < N; ++j)
                a[r][j] -= k * a[c][j];
            b[r] -= k * b[c];
        }
    }
    for (size_t c = N; c-- > 0;) {
        for (size_t j = c + 1; j < N; ++j)
            b[c] -= a[c][j] * b[j];
        b[c] /= a[c][c];
    }
    return true;
}

// Levenberg-Marquardt on the logarithms of N positive parameters: residual
// fills the weighted real and imaginary misfits of every point for a set of
// parameters. Returns the relative RMS misfit of the best set.
template <size_t N>
double FitLog(std::array<double, N>& p, size_t nResiduals,
              const std::function<void(const std::array<double, N>&, std::vector<double>&)>& residual)
{
    std::vector<double> r(nResiduals), rTry(nResiduals), rStep(nResiduals);
    std::vector<std::array<double, N>> jac(nResiduals);
    const auto cost = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x * x;
        return sum;
    };
    residual(p, r);
    double best = cost(r);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 200 && best > 0; ++iteration) {
        // The Jacobian by differences in the logarithm of each parameter.
        for (size_t k = 0; k < N; ++k) {
            std::array<double, N> q = p;
            const double step = 1e-6;
            q[k] *= std::exp(step);
            residual(q, rStep);
            for (size_t i = 0; i < nResiduals; ++i)
                jac[i][k] = (rStep[i] - r[i]) / step;
        }
        std::array<std::array<double, N>, N> jtj{};
        std::array<double, N> jtr{};
        for (size_t i = 0; i < nResiduals; ++i)
            for (size_t a = 0; a < N; ++a) {
                jtr[a] -= jac[i][a] * r[i];
                for (size_t b = 0; b < N; ++b)
                    jtj[a][b] += jac[i][a] * jac[i][b];
            }
        bool improved = false;
        while (lambda < 1e12) {
            std::array<std::array<double, N>, N> m = jtj;
            std::array<double, N> delta = jtr;
            for (size_t a = 0; a < N; ++a)
                m[a][a] *= 1.0 + lambda;
            if (!Solve(m, delta))
                break;
            std::array<double, N> q = p;
            for (size_t a = 0; a < N; ++a)
                q[a] *= std::exp(std::clamp(delta[a], -2.0, 2.0));
            residual(q, rTry);
            const double c = cost(rTry);
            if (c < best) {
                const bool converged = best - c < 1e-14 * best;
                p = q;
                r.swap(rTry);
                best = c;
                lambda = std::max(lambda / 10.0, 1e-12);
                improved = !converged;
                break;
            }
            lambda *= 10.0;
        }
        if (!improved)
            break;
    }
    return std::sqrt(best / static_cast<double>(nResiduals / 2));
}

// Where |Z| falls through `level` between points i and j (log frequency).
double Crossing(const ThieleSmall::Point& a, const ThieleSmall::Point& b, double level)
{
    const double ma = std::abs(a.ohms), mb = std::abs(b.ohms);
    const double t = (level - ma) / (mb - ma);
    return a.hz * std::pow(b.hz / a.hz, t);
}

ThieleSmall::Electrical Invalid(ThieleSmall::Problem problem)
{
    ThieleSmall::Electrical e;
    e.problem = problem;
    return e;
}

// The model of one inductance: Re, Res, fs, Qms, Le.
ThieleSmall::Electrical Single(const std::array<double, 5>& q)
{
    ThieleSmall::Electrical e;
    e.re = q[0];
    e.res = q[1];
    e.fs = q[2];
    e.qms = q[3];
    e.le = q[4];
    return e;
}

// The lossy voice coil's: Re, Res, fs, Qms, Le2, L2, R2.
ThieleSmall::Electrical Lossy(const std::array<double, 7>& q)
{
    ThieleSmall::Electrical e;
    e.re = q[0];
    e.res = q[1];
    e.fs = q[2];
    e.qms = q[3];
    e.le2 = q[4];
    e.l2 = q[5];
    e.r2 = q[6];
    return e;
}

// Each point's misfit relative to its |Z|, real and imaginary parts.
void Misfit(const std::vector<ThieleSmall::Point>& curve, const ThieleSmall::Electrical& e, std::vector<double>& r)
{
    for (size_t i = 0; i < curve.size(); ++i) {
        const std::complex<double> d = (curve[i].ohms - ThieleSmall::Model(e, curve[i].hz)) / std::abs(curve[i].ohms);
        r[2 * i] = d.real();
        r[2 * i + 1] = d.imag();
    }
}

} // namespace

std::complex<double> ThieleSmall::At(const std::vector<Point>& curve, double hz)
{
    const auto it = std::lower_bound(curve.begin(), curve.end(), hz, [](const Point& p, double f) { return p.hz < f; });
    if (it == curve.begin())
        return it->ohms;
    if (it == curve.end())
        return curve.back().ohms;
    const Point& a = *(it - 1);
    const double t = std::log(hz / a.hz) / std::log(it->hz / a.hz);
    return a.ohms + t * (it->ohms - a.ohms);
}

std::complex<double> ThieleSmall::Model(const Electrical& e, double hz)
{
    const std::complex<double> j(0, 1);
    const double w = kTwoPi * hz;
    std::complex<double> coil = e.re + j * w * e.le;
    if (e.l2 > 0)
        coil = e.re + j * w * e.le2 + (j * w * e.l2 * e.r2) / (e.r2 + j * w * e.l2);
    return coil + e.res / (1.0 + j * e.qms * (hz / e.fs - e.fs / hz));
}

// The classic estimates, from the peak of |Z| below 1 kHz (above it the
// voice coil's inductance may rise higher): Re, Res, fs, Qms and Le in p, or
// the problem that stops them.
ThieleSmall::Problem ThieleSmall::Estimate(const std::vector<Point>& curve, std::array<double, 5>& p)
{
    if (curve.size() < 8)
        return Problem::TooFewPoints;
    size_t peak = 0;
    for (size_t i = 0; i < curve.size() && curve[i].hz < 1000; ++i)
        if (std::abs(curve[i].ohms) > std::abs(curve[peak].ohms))
            peak = i;
    double re = curve.front().ohms.real();
    for (const Point& pt : curve)
        if (pt.hz < 1000)
            re = std::min(re, pt.ohms.real());
    const double zMax = std::abs(curve[peak].ohms);
    if (!(re > 0) || !(zMax > 1.5 * re) || peak == 0 || peak + 1 >= curve.size())
        return Problem::NoResonance;
    const double level = std::sqrt(re * zMax);
    size_t lo = peak, hi = peak;
    while (lo > 0 && std::abs(curve[lo].ohms) > level)
        --lo;
    while (hi + 1 < curve.size() && std::abs(curve[hi].ohms) > level)
        ++hi;
    if (std::abs(curve[lo].ohms) > level || std::abs(curve[hi].ohms) > level || hi - lo < 3)
        return Problem::TooFewInPeak;
    const double f1 = Crossing(curve[lo], curve[lo + 1], level);
    const double f2 = Crossing(curve[hi - 1], curve[hi], level);
    const double fs0 = std::sqrt(f1 * f2);
    const double le0 = std::max(curve.back().ohms.imag() / (kTwoPi * curve.back().hz), 1e-7);
    p = {re, zMax - re, fs0, fs0 * std::sqrt(zMax / re) / (f2 - f1), le0};
    return Problem::None;
}

ThieleSmall::Electrical ThieleSmall::Fit(const std::vector<Point>& curve)
{
    std::array<double, 5> p{};
    if (const Problem problem = Estimate(curve, p); problem != Problem::None)
        return Invalid(problem);
    // The motional part lives within a few octaves of the resonance: it is
    // fitted there, where the voice coil adds little, so that the coil's own
    // curve far above (whatever its shape) cannot pull it.
    std::vector<Point> low;
    for (const Point& pt : curve)
        if (pt.hz <= kMotionalBand * p[2])
            low.push_back(pt);
    if (low.size() < 8)
        low = curve;
    const double rms = FitLog<5>(
        p, 2 * low.size(), [&](const std::array<double, 5>& q, std::vector<double>& r) { Misfit(low, Single(q), r); });
    Electrical e = Single(p);
    e.rmsError = rms;
    // The L2/R2 model of the coil above the resonance, the rest held; then
    // all together near the resonance, which stands for a lossy coil: one
    // that the model follows there at least twice as closely as one
    // inductance.
    std::vector<Point> high;
    for (const Point& pt : curve)
        if (pt.hz >= 3 * e.fs)
            high.push_back(pt);
    if (high.size() >= 6) {
        std::array<double, 3> q{0.5 * e.le, e.le, kTwoPi * 2000 * e.le};
        FitLog<3>(q, 2 * high.size(), [&](const std::array<double, 3>& v, std::vector<double>& r) {
            Misfit(high, Lossy({p[0], p[1], p[2], p[3], v[0], v[1], v[2]}), r);
        });
        std::array<double, 7> all{p[0], p[1], p[2], p[3], q[0], q[1], q[2]};
        const double rmsLossy =
            FitLog<7>(all, 2 * low.size(),
                      [&](const std::array<double, 7>& v, std::vector<double>& r) { Misfit(low, Lossy(v), r); });
        if (rmsLossy < 0.5 * rms) {
            const double le = e.le;
            e = Lossy(all);
            e.le = le;
            e.rmsError = rmsLossy;
        } else {
            e.le2 = q[0];
            e.l2 = q[1];
            e.r2 = q[2];
        }
    }
    e.valid = true;
    e.qes = e.qms * e.re / e.res;
    e.qts = e.qms * e.qes / (e.qms + e.qes);
    // The curve's own inductive part at 1 kHz: what is left of it once the
    // fitted resistance and motional part are taken away.
    if (curve.back().hz >= 1000) {
        Electrical motional = e;
        motional.le = 0;
        motional.l2 = 0;
        e.le1k = (At(curve, 1000) - Model(motional, 1000)).imag() / (kTwoPi * 1000);
    }
    return e;
}

namespace {

ThieleSmall::Mechanical FromCms(const ThieleSmall::Electrical& free, double cms, double sdM2)
{
    ThieleSmall::Mechanical m;
    m.valid = true;
    m.cms = cms;
    m.mms = 1.0 / (std::pow(kTwoPi * free.fs, 2) * cms);
    m.vas = ThieleSmall::kRho * ThieleSmall::kSoundSpeed * ThieleSmall::kSoundSpeed * sdM2 * sdM2 * cms;
    m.bl = std::sqrt(kTwoPi * free.fs * m.mms * free.re / free.qes);
    return m;
}

ThieleSmall::Mechanical NoMechanical(ThieleSmall::Problem problem)
{
    ThieleSmall::Mechanical m;
    m.problem = problem;
    return m;
}

} // namespace

ThieleSmall::Mechanical ThieleSmall::AddedMass(const Electrical& free, const Electrical& loaded, double addedKg,
                                               double sdM2)
{
    if (!free.valid || !loaded.valid)
        return NoMechanical(Problem::CurveMissing);
    if (!(addedKg > 0) || !(sdM2 > 0))
        return NoMechanical(Problem::NotPositive);
    if (!(loaded.fs < 0.95 * free.fs))
        return NoMechanical(Problem::TooLittleChange);
    const double mms = addedKg / (std::pow(free.fs / loaded.fs, 2) - 1.0);
    return FromCms(free, 1.0 / (std::pow(kTwoPi * free.fs, 2) * mms), sdM2);
}

ThieleSmall::Mechanical ThieleSmall::ClosedBox(const Electrical& free, const Electrical& boxed, double vbM3,
                                               double sdM2)
{
    if (!free.valid || !boxed.valid)
        return NoMechanical(Problem::CurveMissing);
    if (!(vbM3 > 0) || !(sdM2 > 0))
        return NoMechanical(Problem::NotPositive);
    // In the box the air's stiffness adds to the suspension's: fc Qec over
    // fs Qes is 1 + Vas / Vb.
    const double ratio = boxed.fs * boxed.qes / (free.fs * free.qes);
    if (!(ratio > 1.05))
        return NoMechanical(Problem::TooLittleChange);
    const double vas = vbM3 * (ratio - 1.0);
    return FromCms(free, vas / (kRho * kSoundSpeed * kSoundSpeed * sdM2 * sdM2), sdM2);
}
