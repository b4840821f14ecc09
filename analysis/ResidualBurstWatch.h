// SPDX-License-Identifier: GPL-3.0-or-later
// Finds bursts as ResidualBursts does, in a window that slides along one
// stream, fitting each block once: the "测量" tab looks at its last 1.37 s
// four times a second, four fifths of it seen the time before. Blocks lie
// on whole multiples of their length counted from the stream's first frame,
// and a block fitted before, to the same samples (by a key of them) and a
// tone whose phase over a block differs by under 1e-5 rad, keeps its fit:
// that leaves an error some 100 dB under the tone, under a 16-bit loop's
// noise. The verdict, against the median of the window's blocks, is made
// anew each time. User-interface thread only.
#pragma once

#include "analysis/ResidualBursts.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ResidualBurstWatch {
  public:
    // The runs of bursts in `samples`, whose first is frame nFirst of the
    // stream; the blocks cut at either end are in none. 0 when fewer than
    // two whole blocks lie inside, or the frequency is no number. Samples
    // in 16-bit steps: 16-bit ones, or floats that carry a finer resolution.
    int Bursts(std::span<const int16_t> samples, uint64_t nFirst, double frequencyHz, double sampleRate);
    int Bursts(std::span<const float> samples, uint64_t nFirst, double frequencyHz, double sampleRate);
    // Blocks fitted by the last call, the rest having been kept.
    size_t FittedLastTime() const { return m_nFitted; }

  private:
    template <class Sample>
    int BurstsOf(std::span<const Sample> samples, uint64_t nFirst, double frequencyHz, double sampleRate);

    struct Entry {
        uint64_t index; // block index in the stream
        uint64_t key;   // of the block's samples
        ResidualBursts::BlockFit fit;
    };

    size_t m_block = 0;
    double m_frequencyHz = 0;
    double m_sampleRate = 0;
    ResidualBursts::Basis m_basis;
    std::vector<Entry> m_entries; // by index, ascending
    std::vector<Entry> m_next;
    std::vector<ResidualBursts::BlockFit> m_fits;
    size_t m_nFitted = 0;
};
