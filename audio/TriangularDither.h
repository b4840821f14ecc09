// SPDX-License-Identifier: GPL-3.0-or-later
// Triangular dither of one step, added to every tone before it is rounded to
// 16 bits (SineSource calls it once a sample, on the thread that fills the
// buffer).
//
// Why this dither: rounding a tone without dither leaves an error that
// follows the tone (1 kHz at 48000 Hz repeats every 48 samples, so the whole
// rounding error lands on its harmonics), and the instruments would read the
// generator's own rounding as the circuit's distortion. Rectangular dither
// of one step makes the error's mean independent of the signal but not its
// power, so the noise would still rise and fall with the waveform. The sum of
// two independent rectangular draws, a triangular density over -1 to +1 step,
// is the weakest dither that makes both the mean and the power of the error
// independent of the signal: the error is then steady white noise of 1/4
// step squared (1/12 rounding plus 1/6 dither), 0.5 step RMS, -93.3 dBFS
// (AES17) over the band, the same for every tone and every level.
//
// The draws come from a 64-bit mixing generator (SplitMix64), two 24-bit
// uniforms a draw; the sequence starts anew at each Restart, so a tone
// played twice is the same samples twice.
#pragma once

#include <cstdint>

class TriangularDither {
  public:
    TriangularDither() = default;

    // Back to the start of the sequence.
    void Restart() { m_state = kSeed; }

    // The next value, in steps of 16 bits: within (-1, +1), triangular.
    double Next()
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        const auto a = static_cast<double>(z >> 40);             // top 24 bits
        const auto b = static_cast<double>((z >> 8) & 0xffffff); // next 24 bits
        return (a - b) * (1.0 / 16777216.0);
    }

  private:
    static constexpr uint64_t kSeed = 0x536f756e644c6162ULL;
    uint64_t m_state = kSeed;
};
