// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PinkFilter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kLowestHz = 1.0;
constexpr double kSectionsPerOctave = 3.0;
// The ladder goes on past half the rate (sin(w/2) = 1) so that its slope
// holds up to there.
constexpr double kTopCorner = 16.0;
// The FIR is fitted up to this fraction of pi.
constexpr double kFitTop = 0.93;

// a with (1-a)^2 / (4a) = c^2: the coefficient of a section corner at
// sin(w/2) = c.
double Coefficient(double c)
{
    return 1 + 2 * c * c - 2 * c * std::sqrt(1 + c * c);
}

double SectionPower(double a, double s2)
{
    return (1 - a) * (1 - a) + 4 * a * s2;
}

// Solves the small normal equations in place (Gauss with partial pivoting).
template <size_t N> std::array<double, N> Solve(std::array<std::array<double, N>, N> m, std::array<double, N> v)
{
    for (size_t c = 0; c < N; ++c) {
        size_t best = c;
        for (size_t r = c + 1; r < N; ++r)
            if (std::abs(m[r][c]) > std::abs(m[best][c]))
                best = r;
        std::swap(m[c], m[best]);
        std::swap(v[c], v[best]);
        for (size_t r = c + 1; r < N; ++r) {
            const double f = m[r][c] / m[c][c];
            for (size_t k = c; k < N; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    }
    std::array<double, N> x{};
    for (size_t c = N; c-- > 0;) {
        double sum = v[c];
        for (size_t k = c + 1; k < N; ++k)
            sum -= m[c][k] * x[k];
        x[c] = sum / m[c][c];
    }
    return x;
}

} // namespace

PinkFilter::PinkFilter(double dRate)
{
    const double ratio = std::pow(2.0, 1.0 / kSectionsPerOctave);
    for (double c = std::sin(std::numbers::pi * kLowestHz / dRate); c < kTopCorner; c *= ratio)
        m_sections.push_back({Coefficient(c * std::sqrt(ratio)), Coefficient(c)});

    // Least squares over a grid: sum b_k cos(kw) ~ sqrt(sin(w/2) / (w/2)).
    constexpr size_t N = kFirHalf + 1;
    std::array<std::array<double, N>, N> m{};
    std::array<double, N> v{};
    constexpr int kGrid = 4000;
    for (int g = 0; g < kGrid; ++g) {
        const double w = (g + 0.5) / kGrid * kFitTop * std::numbers::pi;
        const double target = std::sqrt(std::sin(w / 2) / (w / 2));
        std::array<double, N> basis{};
        for (size_t k = 0; k < N; ++k)
            basis[k] = k == 0 ? 1.0 : 2 * std::cos(static_cast<double>(k) * w);
        for (size_t r = 0; r < N; ++r) {
            for (size_t c = 0; c < N; ++c)
                m[r][c] += basis[r] * basis[c];
            v[r] += basis[r] * target;
        }
    }
    m_fir = Solve(m, v);

    // The output's power against the input's: the mean of the power
    // response over 0..pi, on a logarithmic grid (the response is smooth in
    // log w), plus the flat part below it.
    constexpr int kSteps = 20000;
    const double lo = std::log(1e-9), hi = std::log(std::numbers::pi);
    double sum = Power(1e-9) * 1e-9;
    double prev = Power(1e-9) * 1e-9;
    for (int i = 1; i <= kSteps; ++i) {
        const double w = std::exp(lo + (hi - lo) * i / kSteps);
        const double f = Power(w) * w;
        sum += 0.5 * (prev + f) * (hi - lo) / kSteps;
        prev = f;
    }
    m_dScale = 1 / std::sqrt(sum / std::numbers::pi);
}

double PinkFilter::LadderPower(double w) const
{
    const double s = std::sin(w / 2), s2 = s * s;
    double p = 1;
    for (const Section& sec : m_sections)
        p *= SectionPower(sec.zero, s2) / SectionPower(sec.pole, s2);
    return p;
}

double PinkFilter::FirGain(double w) const
{
    double g = m_fir[0];
    for (int k = 1; k <= kFirHalf; ++k)
        g += 2 * m_fir[static_cast<size_t>(k)] * std::cos(k * w);
    return g;
}

double PinkFilter::Power(double w) const
{
    const double g = FirGain(w);
    return LadderPower(w) * g * g * m_dScale * m_dScale;
}

void PinkFilter::Reset()
{
    for (Section& s : m_sections)
        s.x1 = s.y1 = 0;
    m_history.fill(0);
    m_nAt = 0;
}

double PinkFilter::Next(double white)
{
    double x = white;
    for (Section& s : m_sections) {
        const double y = x - s.zero * s.x1 + s.pole * s.y1;
        s.x1 = x;
        s.y1 = y;
        x = y;
    }
    // The symmetric FIR over a ring of the last 2 kFirHalf + 1 ladder outputs.
    constexpr int n = 2 * kFirHalf + 1;
    m_history[static_cast<size_t>(m_nAt)] = x;
    const int centre = (m_nAt + n - kFirHalf) % n;
    double out = m_fir[0] * m_history[static_cast<size_t>(centre)];
    for (int k = 1; k <= kFirHalf; ++k)
        out += m_fir[static_cast<size_t>(k)] * (m_history[static_cast<size_t>((centre + k) % n)] +
                                                m_history[static_cast<size_t>((centre + n - k) % n)]);
    m_nAt = (m_nAt + 1) % n;
    return out * m_dScale;
}
