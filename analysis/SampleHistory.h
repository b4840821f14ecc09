// SPDX-License-Identifier: GPL-3.0-or-later
// The latest frames of one stereo stream, for the measurements: an
// instrument pushes every buffer of the input it follows, and reads the
// newest samples of one channel for each analysis. Samples are kept as
// floats in 16-bit steps (full scale +-32768), which hold 16-bit, 24-bit and
// float input alike without loss. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleHistory {
  public:
    // nCapacity: frames kept, the longest stretch an analysis can ask for.
    explicit SampleHistory(size_t nCapacity);

    void Clear();
    // Appends interleaved stereo frames (left, right): 16-bit ones, or
    // floats in 16-bit steps.
    void Push(const int16_t* pFrames, size_t nFrames);
    void Push(const float* pFrames, size_t nFrames);

    // Frames held now, at most the capacity.
    size_t Size() const { return m_nSize; }
    // Frames pushed since the last Clear.
    uint64_t Total() const { return m_nTotal; }

    // The newest nFrames samples of one channel (0 left, 1 right) as
    // fractions of full scale (s / 32768), oldest first. False, writing
    // nothing, when fewer are held.
    bool Latest(int nChannel, size_t nFrames, float* pOut) const;
    // nFrames samples of one channel from frame nFirst on, counted since
    // the last Clear (Total() is the frame after the newest). False, writing
    // nothing, unless all of them are still held.
    bool Range(int nChannel, uint64_t nFirst, size_t nFrames, float* pOut) const;
    // The newest nFrames samples of one channel in 16-bit steps, oldest
    // first. False, writing nothing, when fewer are held.
    bool LatestSamples(int nChannel, size_t nFrames, float* pOut) const;
    // The first frame still held, counted as Range counts.
    uint64_t Oldest() const { return m_nTotal - m_nSize; }
    // The newest nFrames frames in 16-bit steps, interleaved.
    bool LatestFrames(size_t nFrames, float* pOut) const;

  private:
    // Hands nFrames samples of a channel from frame nFirst on to put(k, s),
    // in two straight spans; false when not all of them are held.
    template <class Put> bool ForEachSample(int nChannel, uint64_t nFirst, size_t nFrames, Put put) const;

    // Makes room for nFrames (the newest capacity of them) and hands each
    // straight span to copy(pDest, nFirstFrame, nFrames).
    template <class Copy> void Append(size_t nFrames, Copy copy);

    std::vector<float> m_ring; // capacity * 2 samples, in 16-bit steps
    size_t m_nCapacity;
    size_t m_nNext = 0; // frame index the next push writes
    size_t m_nSize = 0;
    uint64_t m_nTotal = 0;
};
