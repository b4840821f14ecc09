// SPDX-License-Identifier: GPL-3.0-or-later
// One output channel of the function generator: draws its shape from the
// phase the generator hands it a sample at a time, band-limits every jump of
// value or slope (BandLimitedStep), and keeps the result for kHalf samples,
// the corrections' reach, before it is final. FunctionGenerator owns one per
// channel and calls everything here on the audio thread, except the
// constructor; nothing here allocates after that.
#pragma once

#include "audio/BandLimitedStep.h"
#include "audio/GeneratorSettings.h"
#include "audio/NoiseSource.h"
#include "audio/PeriodicNoise.h"
#include "audio/ShapeWaveform.h"

#include <array>
#include <cstdint>

class ChannelOscillator {
  public:
    // Samples made between two Shift calls, at most.
    static constexpr int kBlock = 256;

    // Where the phase went from the last sample to this one.
    struct Tick {
        double prev = 0;        // phase of the last sample, 0 to 1
        double cur = 0;         // of this one
        double step = 0;        // cycles a sample between them
        bool wrapped = false;   // passed phase 0 (a new cycle) on the way
        bool gateBefore = true; // the burst lets the last cycle sound
        bool gateAfter = true;  // and this one
    };

    ChannelOscillator(double dRate, uint64_t seed);

    // Takes the channel's shape; the periodic noise's period (played from its
    // start) when the shape is one of the periodic noises.
    void Configure(const GeneratorChannel& channel, const PeriodicNoise* pTable, uint64_t seed);
    // Clears what is in the works (a restart).
    void Clear();

    // Makes the sample at position i of the block (0 <= i < kBlock).
    void Make(int i, const Tick& tick);
    // The final value at position i of the block, once sample i has been made:
    // the sample made kHalf earlier.
    double Final(int i) const { return m_acc[static_cast<size_t>(i)]; }
    // The block's first n samples are given out: the next block starts.
    void Shift(int n);

  private:
    void Corner(int i, double late, double step, double slope, double tickStep);

    const BandLimitedStep& m_blep;
    GeneratorShape m_shape = GeneratorShape::Silence;
    ShapeWaveform m_wave;
    NoiseSource m_noise;
    const PeriodicNoise* m_pTable = nullptr;
    int m_nTableAt = 0;
    // Values in the works: position j holds the sample made at block
    // position j - kHalf (position i + kHalf is made at i).
    std::array<double, kBlock + BandLimitedStep::kTaps> m_acc{};
};
