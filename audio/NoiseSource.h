// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's random noises for one channel: white (uniform,
// flat to half the rate) and pink (white through PinkFilter), both of RMS
// 1/sqrt(2), a unit sine's, so that the generator's level means the same
// RMS for them as for a sine. The draws come from xoshiro256+ seeded through
// SplitMix64: the same seed gives the same samples. ChannelOscillator calls
// Next on the audio thread; made on the user-interface thread.
#pragma once

#include "audio/PinkFilter.h"

#include <cstdint>

class NoiseSource {
  public:
    NoiseSource(double dRate, uint64_t seed);

    // Starts the draws afresh from seed and the pink filter from rest; no
    // allocation (the audio thread calls it).
    void Reseed(uint64_t seed);

    // Uniform on [-1, 1).
    double NextUniform();
    // White noise of RMS 1/sqrt(2).
    double NextWhite();
    // Pink noise of RMS 1/sqrt(2).
    double NextPink();

  private:
    uint64_t m_s[4] = {};
    PinkFilter m_pink;
};
