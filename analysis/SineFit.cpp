// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SineFit.h"

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kMaxIterations = 12;

using Matrix = std::array<std::array<double, 5>, 4>; // normal equations, right-hand side last

// Solves the 4 x 4 normal equations in place (elimination with partial
// pivoting); false when they are singular.
bool Solve(Matrix& m, std::array<double, 4>& rSolution)
{
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (!(std::fabs(m[pivot][col]) > 0))
            return false;
        std::swap(m[col], m[pivot]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < 5; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    for (int r = 3; r >= 0; --r) {
        double s = m[r][4];
        for (int c = r + 1; c < 4; ++c)
            s -= m[r][c] * rSolution[c];
        rSolution[r] = s / m[r][r];
    }
    return true;
}

// One step of the fit at omega: the least squares of
//   x ~ a cos(omega t) + b sin(omega t) + d + e tau (b cos(omega t) - a sin(omega t)),
// t = i - centre, tau = t / centre, with a and b from the step before (the
// last column is the model's derivative in omega, scaled by the centre to
// keep the equations well conditioned). With bFrequency false, only a, b
// and d (a three-parameter fit at a fixed omega). Gives a, b, d and the
// step in omega.
bool Step(const float* x, size_t n, double omega, double centre, bool bFrequency, double& a, double& b, double& d,
          double& rStep)
{
    Matrix m{};
    // cos and sin of omega t by rotation from the first sample: the
    // rounding this adds over a million samples stays near 1e-10.
    const double cr = std::cos(omega), sr = std::sin(omega);
    double c = std::cos(-omega * centre), s = std::sin(-omega * centre);
    const int nColumns = bFrequency ? 4 : 3;
    for (size_t i = 0; i < n; ++i) {
        const double tau = (static_cast<double>(i) - centre) / centre;
        const double col[4] = {c, s, 1.0, tau * (b * c - a * s)};
        const double v = x[i];
        for (int r = 0; r < nColumns; ++r) {
            for (int k = r; k < nColumns; ++k)
                m[r][k] += col[r] * col[k];
            m[r][4] += col[r] * v;
        }
        const double cNext = c * cr - s * sr;
        s = s * cr + c * sr;
        c = cNext;
    }
    for (int r = 0; r < nColumns; ++r)
        for (int k = 0; k < r; ++k)
            m[r][k] = m[k][r];
    if (!bFrequency) {
        m[3] = {0, 0, 0, 1, 0};
    }
    std::array<double, 4> p{};
    if (!Solve(m, p))
        return false;
    a = p[0];
    b = p[1];
    d = p[2];
    rStep = bFrequency ? p[3] / centre : 0.0;
    return std::isfinite(a + b + d + rStep);
}

} // namespace

double SineFit::Result::At(double i) const
{
    return dc + amplitude * std::cos(omega * (i - centre) + phase);
}

SineFit::Result SineFit::Fit(const float* pSamples, size_t nSamples, double dRate, double dStartHz)
{
    Result r;
    if (pSamples == nullptr || nSamples < 16 || !(dRate > 0) || !(dStartHz > 0) || !(dStartHz < dRate / 2))
        return r;
    const double centre = (static_cast<double>(nSamples) - 1.0) / 2.0;
    double omega = 2.0 * kPi * dStartHz / dRate;
    double a = 0, b = 0, d = 0, step = 0;
    if (!Step(pSamples, nSamples, omega, centre, false, a, b, d, step))
        return r;
    // Settled when a step moves the phase at the stretch's ends by less
    // than 1e-9 radians.
    const double dSettled = 1e-9 / centre;
    for (int it = 1; it <= kMaxIterations; ++it) {
        if (!Step(pSamples, nSamples, omega, centre, true, a, b, d, step))
            return r;
        omega += step;
        r.iterations = it;
        if (!(omega > 0 && omega < kPi))
            return r;
        // a and b belong to the omega before this step, which moved it by
        // a phase too small to matter.
        if (std::fabs(step) < dSettled) {
            r.ok = true;
            break;
        }
    }
    // a cos + b sin = A cos(theta + phase) with A = |(a, b)|, phase = -atan2(b, a).
    r.omega = omega;
    r.centre = centre;
    r.frequencyHz = omega * dRate / (2.0 * kPi);
    r.amplitude = std::hypot(a, b);
    r.phase = -std::atan2(b, a);
    r.dc = d;
    return r;
}

void SineFit::Residual(const Result& fit, const float* pSamples, size_t nSamples, double dFirst, float* pOut)
{
    for (size_t k = 0; k < nSamples; ++k)
        pOut[k] = static_cast<float>(pSamples[k] - fit.At(dFirst + static_cast<double>(k)));
}
