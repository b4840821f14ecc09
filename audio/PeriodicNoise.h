// SPDX-License-Identifier: GPL-3.0-or-later
// One period of the function generator's periodic noise: every bin of a
// transform of exactly that length has the same magnitude (white) or a
// magnitude falling as 1/sqrt(f) (pink), at a random phase, and the
// generator plays the period over and over. A transform of one period then
// sees no leakage and no randomness in the magnitudes: a response measured
// with it needs no window and no averaging. DC and the bin at half the rate
// are zero. RMS 1/sqrt(2), a unit sine's. Made on the user-interface thread
// (one inverse FFT), read by ChannelOscillator on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PeriodicNoise {
  public:
    // nLength a power of two of at least 4.
    PeriodicNoise(int nLength, bool bPink, uint64_t seed);

    int Length() const { return static_cast<int>(m_samples.size()); }
    double At(int i) const { return m_samples[static_cast<size_t>(i)]; }
    bool IsPink() const { return m_bPink; }
    uint64_t Seed() const { return m_seed; }
    // Largest |sample|.
    double Peak() const { return m_dPeak; }

  private:
    std::vector<double> m_samples;
    bool m_bPink;
    uint64_t m_seed;
    double m_dPeak = 0;
};
