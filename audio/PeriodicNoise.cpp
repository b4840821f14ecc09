// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PeriodicNoise.h"

#include "analysis/FftwPlan.h"
#include "audio/NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

PeriodicNoise::PeriodicNoise(int nLength, bool bPink, uint64_t seed) : m_bPink(bPink), m_seed(seed)
{
    FftwPlan plan(nLength, FftwPlan::Direction::Inverse);
    fftw_complex* bins = plan.Bins();
    // The phases from the noises' own generator (its pink filter unused).
    NoiseSource draws(48000, seed ^ 0x5045524e4f495345ULL);
    const int half = nLength / 2;
    double power = 0;
    for (int k = 0; k <= half; ++k) {
        const double magnitude = k == 0 || k == half ? 0.0 : bPink ? 1.0 / std::sqrt(static_cast<double>(k)) : 1.0;
        const double phase = std::numbers::pi * draws.NextUniform();
        bins[k][0] = magnitude * std::cos(phase);
        bins[k][1] = magnitude * std::sin(phase);
        power += magnitude * magnitude;
    }
    plan.Execute();
    // The unscaled inverse's mean square is the sum of |X|^2 over all n bins,
    // twice that over 1..half-1 (Parseval): scaled to a unit sine's 1/2.
    const double scale = 1.0 / (std::numbers::sqrt2 * std::sqrt(2 * power));
    m_samples.resize(static_cast<size_t>(nLength));
    const double* real = plan.Real();
    for (int i = 0; i < nLength; ++i) {
        m_samples[static_cast<size_t>(i)] = real[i] * scale;
        m_dPeak = std::max(m_dPeak, std::abs(m_samples[static_cast<size_t>(i)]));
    }
}
