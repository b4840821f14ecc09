// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ResidualBurstWatch.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace {

// Of every sample and its place: a changed sample changes it, whatever else
// changed with it, but for chance.
uint32_t Bits(int16_t s)
{
    // Widened with its sign first, so -1 becomes 0xFFFFFFFF; unsigned arithmetic then wraps in a
    // defined way.
    return static_cast<uint32_t>(static_cast<int32_t>(s));
}

uint32_t Bits(float s)
{
    return std::bit_cast<uint32_t>(s);
}

// The upper half weights each sample by its place, from 1 so that the first counts; the lower half
// sums squares. Swapping two unequal samples leaves the squares alone but generally moves the
// weighted sum.
template <class Sample> uint64_t KeyOf(const Sample* s, size_t n)
{
    // Sums that wrap, so that the loop vectorises.
    uint32_t weighted = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = Bits(s[i]);
        weighted += v * static_cast<uint32_t>(i + 1);
        squares += v * v;
    }
    return static_cast<uint64_t>(weighted) << 32 | squares;
}

} // namespace

int ResidualBurstWatch::Bursts(std::span<const int16_t> samples, uint64_t nFirst, double frequencyHz, double sampleRate)
{
    return BurstsOf(samples, nFirst, frequencyHz, sampleRate);
}

int ResidualBurstWatch::Bursts(std::span<const float> samples, uint64_t nFirst, double frequencyHz, double sampleRate)
{
    return BurstsOf(samples, nFirst, frequencyHz, sampleRate);
}

template <class Sample>
int ResidualBurstWatch::BurstsOf(std::span<const Sample> samples, uint64_t nFirst, double frequencyHz,
                                 double sampleRate)
{
    // Cleared before the early returns, so a call that fits nothing reports 0.
    m_nFitted = 0;
    const size_t block = ResidualBursts::BlockLength(frequencyHz, sampleRate);
    if (block == 0)
        return 0;
    // The tone moved by more than the fits allow: every block anew.
    const double drift =
        2 * std::numbers::pi * std::fabs(frequencyHz - m_frequencyHz) * static_cast<double>(block) / sampleRate;
    // The drift is measured from the frequency the basis was made for, not from the last call's,
    // so small steps cannot add up unnoticed. The negated test also refits when drift is NaN.
    if (block != m_block || sampleRate != m_sampleRate || !(drift < 1e-5)) {
        m_block = block;
        m_frequencyHz = frequencyHz;
        m_sampleRate = sampleRate;
        m_basis = ResidualBursts::MakeBasis(block, frequencyHz, sampleRate);
        m_entries.clear();
    }
    // First rounds up and last rounds down to whole blocks. With blocks of 100, nFirst 250 and 500
    // samples, first is 3 and last is 7: blocks 3 to 6, frames 300 to 699.
    const uint64_t first = (nFirst + block - 1) / block;
    const uint64_t last = (nFirst + samples.size()) / block;
    if (last < first + 2)
        return 0;
    m_next.clear();
    m_fits.clear();
    size_t k = 0;
    for (uint64_t index = first; index < last; ++index) {
        const Sample* s = samples.data() + (index * block - nFirst);
        const uint64_t key = KeyOf(s, block);
        // Entries and indices both ascend, so k only moves forward and one pass matches them all.
        while (k < m_entries.size() && m_entries[k].index < index)
            ++k;
        ResidualBursts::BlockFit fit;
        if (k < m_entries.size() && m_entries[k].index == index && m_entries[k].key == key) {
            fit = m_entries[k].fit;
        } else {
            fit = ResidualBursts::Fit(s, m_basis);
            ++m_nFitted;
        }
        m_next.push_back(Entry{index, key, fit});
        m_fits.push_back(fit);
    }
    // Blocks that have left the window are forgotten here; swapping lets both vectors keep their
    // storage for the next call.
    m_entries.swap(m_next);
    return ResidualBursts::Runs(ResidualBursts::Judge(m_fits));
}
