// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/BandLimitedStep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kCutoff = 0.475; // of the rate
constexpr double kBeta = 12.9;
// Integration points a sample: fine enough that the trapezoid's error is far
// below the pieces' own.
constexpr int kFine = 4096;
constexpr int kPerCell = kFine / BandLimitedStep::kCells;

double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-18)
            break;
    }
    return sum;
}

double Kernel(double t)
{
    const double half = BandLimitedStep::kHalf;
    const double r = t / half;
    if (std::abs(r) >= 1)
        return 0;
    const double x = 2 * kCutoff * t;
    const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return 2 * kCutoff * sinc * BesselI0(kBeta * std::sqrt(1 - r * r)) / BesselI0(kBeta);
}

// Cubic pieces over the cells of one residual from its values and slopes at
// the cells' ends (slopes against `late`, in samples).
void Pieces(const std::vector<double>& value, const std::vector<double>& slope, std::vector<double>& out)
{
    constexpr int taps = BandLimitedStep::kTaps, cells = BandLimitedStep::kCells;
    out.assign(static_cast<size_t>(cells) * 4 * taps, 0.0);
    const double width = 1.0 / cells;
    for (int c = 0; c < cells; ++c)
        for (int m = 0; m < taps; ++m) {
            const size_t a = static_cast<size_t>(m) * (cells + 1) + c, b = a + 1;
            const double p0 = value[a], p1 = value[b], m0 = width * slope[a], m1 = width * slope[b];
            double* pc = &out[(static_cast<size_t>(c) * 4) * taps + m];
            pc[0] = p0;
            pc[taps] = m0;
            pc[2 * taps] = 3 * (p1 - p0) - 2 * m0 - m1;
            pc[3 * taps] = 2 * (p0 - p1) + m0 + m1;
        }
}

} // namespace

const BandLimitedStep& BandLimitedStep::Instance()
{
    static const BandLimitedStep table;
    return table;
}

BandLimitedStep::BandLimitedStep()
{
    // The kernel, its integral (the filtered step) and the integral of that
    // (the filtered ramp) on a fine grid from -kHalf to +kHalf.
    const size_t n = static_cast<size_t>(kTaps) * kFine + 1;
    std::vector<double> h(n), step(n), ramp(n);
    const double dt = 1.0 / kFine;
    for (size_t i = 0; i < n; ++i)
        h[i] = Kernel(static_cast<double>(i) * dt - kHalf);
    for (size_t i = 1; i < n; ++i)
        step[i] = step[i - 1] + 0.5 * dt * (h[i - 1] + h[i]);
    // Unit area, so that a step ends exactly one high.
    const double area = step[n - 1];
    for (size_t i = 0; i < n; ++i) {
        h[i] /= area;
        step[i] /= area;
    }
    for (size_t i = 1; i < n; ++i)
        ramp[i] = ramp[i - 1] + 0.5 * dt * (step[i - 1] + step[i]);
    m_dStepPeak = *std::max_element(step.begin(), step.end());

    // Tap m is the sample m - kHalf from the first sample at or after the
    // event; at `late` it sits t = m - kHalf + late after the event. The
    // plain waveform has taken the jump from that first sample on (m >=
    // kHalf), so there the residual is the filtered minus the plain one.
    const size_t nodes = static_cast<size_t>(kTaps) * (kCells + 1);
    std::vector<double> sv(nodes), sd(nodes), rv(nodes), rd(nodes);
    for (int m = 0; m < kTaps; ++m)
        for (int c = 0; c <= kCells; ++c) {
            const size_t i = static_cast<size_t>(m) * kFine + static_cast<size_t>(c) * kPerCell;
            const double t = static_cast<double>(m - kHalf) + static_cast<double>(c) / kCells;
            const bool after = m >= kHalf;
            const size_t k = static_cast<size_t>(m) * (kCells + 1) + c;
            sv[k] = step[i] - (after ? 1.0 : 0.0);
            sd[k] = h[i];
            rv[k] = ramp[i] - (after ? t : 0.0);
            rd[k] = sv[k];
        }
    Pieces(sv, sd, m_step);
    Pieces(rv, rd, m_ramp);
}

void BandLimitedStep::Add(double* pOut, double late, double step, double ramp) const
{
    const double pos = std::clamp(late, 0.0, 1.0) * kCells;
    const int cell = std::min(static_cast<int>(pos), kCells - 1);
    const double u = pos - cell;
    const double s0 = step, s1 = step * u, s2 = s1 * u, s3 = s2 * u;
    const double r0 = ramp, r1 = ramp * u, r2 = r1 * u, r3 = r2 * u;
    const double* ps = &m_step[static_cast<size_t>(cell) * 4 * kTaps];
    const double* pr = &m_ramp[static_cast<size_t>(cell) * 4 * kTaps];
    // Most events jump in value or in slope only: half the work then.
    if (ramp == 0) {
        for (int m = 0; m < kTaps; ++m)
            pOut[m] += s0 * ps[m] + s1 * ps[kTaps + m] + s2 * ps[2 * kTaps + m] + s3 * ps[3 * kTaps + m];
        return;
    }
    if (step == 0) {
        for (int m = 0; m < kTaps; ++m)
            pOut[m] += r0 * pr[m] + r1 * pr[kTaps + m] + r2 * pr[2 * kTaps + m] + r3 * pr[3 * kTaps + m];
        return;
    }
    for (int m = 0; m < kTaps; ++m)
        pOut[m] += s0 * ps[m] + s1 * ps[kTaps + m] + s2 * ps[2 * kTaps + m] + s3 * ps[3 * kTaps + m] + r0 * pr[m] +
                   r1 * pr[kTaps + m] + r2 * pr[2 * kTaps + m] + r3 * pr[3 * kTaps + m];
}
