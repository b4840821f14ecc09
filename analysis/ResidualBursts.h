// SPDX-License-Identifier: GPL-3.0-or-later
// Finds where something broke into a captured steady tone: a gap of silence
// too short for DropoutDetector (an output that ran dry for a few
// milliseconds), a jump of phase where samples were lost, a click. Any of
// them passes for noise and distortion in a long window and moves the
// tone's frequency. The command line's distortion measurement
// (DistortionRun) measures only between what this finds.
//
// Each block of at least kMinBlock samples, and at least one period of the
// tone, gets its own least-squares fit of DC and the tone at its frequency
// (amplitude and phase free, so a slow drift of either costs nothing). A
// block is a burst when what the fit leaves holds more than kOverMedian
// times the power the median block leaves (and more than one 16-bit step
// RMS), or when the fit holds less than kUnderMedian of the median block's
// power. A gap of 0.5 ms in a block of 240 samples leaves a tenth of the
// tone's power: some 80 dB over a 16-bit loop's noise at -6 dBFS, still
// 15 dB over it for a tone 25 dB above the noise. The noise of a block
// varies by 0.4 dB, a steady harmonic or hum not at all from block to block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ResidualBursts {
  public:
    static constexpr size_t kMinBlock = 240;  // 5 ms at 48000 Hz
    static constexpr double kOverMedian = 10; // 10 dB
    static constexpr double kUnderMedian = 0.25;

    // Samples [begin, end) of the stretch given.
    struct Span {
        size_t begin = 0;
        size_t end = 0;
    };

    // The stretches between bursts, in order; the last samples short of a
    // whole block are in none. `bursts`, when given, is set to the number
    // of runs of burst blocks. A stretch shorter than two blocks, or a
    // frequency that is no number, gives the stretch back whole.
    // Samples in 16-bit steps: 16-bit ones, or floats that carry a finer
    // resolution on that scale.
    static std::vector<Span> CleanSpans(std::span<const int16_t> samples, double frequencyHz, double sampleRate,
                                        int* bursts = nullptr);
    static std::vector<Span> CleanSpans(std::span<const float> samples, double frequencyHz, double sampleRate,
                                        int* bursts = nullptr);

    // The steps of CleanSpans, for ResidualBurstWatch.
    // A block's power in the fit and left over by it, 16-bit steps squared.
    struct BlockFit {
        double fitted = 0;
        double left = 0;
    };
    using Basis = std::vector<std::vector<double>>;
    // Samples a block holds for a tone; 0 when its frequency is no number.
    static size_t BlockLength(double frequencyHz, double sampleRate);
    static Basis MakeBasis(size_t block, double frequencyHz, double sampleRate);
    // The block of the basis' length at s.
    static BlockFit Fit(const int16_t* s, const Basis& basis);
    static BlockFit Fit(const float* s, const Basis& basis);
    // Which of the blocks are bursts, against their median.
    static std::vector<bool> Judge(const std::vector<BlockFit>& fits);
    // Runs of bursts.
    static int Runs(const std::vector<bool>& burst);
};
