// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/NoiseSource.h"

#include <cmath>

namespace {

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t Rotate(uint64_t x, int k)
{
    // k must be 1 to 63, as a shift by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}

// A uniform draw has variance 1/3: sqrt(3/2) makes its RMS 1/sqrt(2).
const double kWhiteScale = std::sqrt(1.5);

} // namespace

NoiseSource::NoiseSource(double dRate, uint64_t seed) : m_pink(dRate)
{
    Reseed(seed);
}

void NoiseSource::Reseed(uint64_t seed)
{
    // SplitMix advances the local seed on each call, so the four words differ and at most one is
    // zero. Even seed 0 thus avoids the all-zero state, which NextUniform could never leave.
    for (uint64_t& s : m_s)
        s = SplitMix(seed);
    m_pink.Reset();
}

double NoiseSource::NextUniform()
{
    const uint64_t result = m_s[0] + m_s[3];
    const uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotate(m_s[3], 45);
    // The top 53 bits fill a double exactly: 0 maps to -1, the largest value to just under 1.
    return static_cast<double>(result >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double NoiseSource::NextWhite()
{
    return kWhiteScale * NextUniform();
}

double NoiseSource::NextPink()
{
    // The filter keeps the power of its input, unit variance.
    return m_pink.Next(std::sqrt(3.0) * NextUniform()) * (1.0 / std::sqrt(2.0));
}
