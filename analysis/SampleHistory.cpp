// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SampleHistory.h"

#include <algorithm>
#include <cstring>

// Keeps the newest stereo frames in a ring that Push overwrites and the readers copy out oldest
// first. m_nTotal also counts frames already lost, so absolute frame numbers can be mapped back
// from m_nNext. A capacity of 0 becomes 1, which keeps the modulo valid.
SampleHistory::SampleHistory(size_t nCapacity)
    : m_ring(std::max<size_t>(nCapacity, 1) * 2), m_nCapacity(std::max<size_t>(nCapacity, 1))
{
}

void SampleHistory::Clear()
{
    m_nNext = 0;
    m_nSize = 0;
    m_nTotal = 0;
}

template <class Copy> void SampleHistory::Append(size_t nFrames, Copy copy)
{
    m_nTotal += nFrames;
    // Only the newest capacity frames can ever be read.
    size_t nFrom = 0;
    if (nFrames > m_nCapacity) {
        nFrom = nFrames - m_nCapacity;
        nFrames = m_nCapacity;
    }
    while (nFrames > 0) {
        const size_t n = std::min(nFrames, m_nCapacity - m_nNext);
        copy(&m_ring[m_nNext * 2], nFrom, n);
        nFrom += n;
        nFrames -= n;
        m_nNext = (m_nNext + n) % m_nCapacity;
        m_nSize = std::min(m_nCapacity, m_nSize + n);
    }
}

void SampleHistory::Push(const int16_t* pFrames, size_t nFrames)
{
    Append(nFrames, [pFrames](float* pDest, size_t nFirst, size_t n) {
        const int16_t* pFrom = pFrames + nFirst * 2;
        for (size_t k = 0; k < n * 2; ++k)
            pDest[k] = static_cast<float>(pFrom[k]);
    });
}

void SampleHistory::Push(const float* pFrames, size_t nFrames)
{
    Append(nFrames, [pFrames](float* pDest, size_t nFirst, size_t n) {
        std::memcpy(pDest, pFrames + nFirst * 2, n * 2 * sizeof(float));
    });
}

bool SampleHistory::Latest(int nChannel, size_t nFrames, float* pOut) const
{
    // The size test comes first, so the subtraction cannot wrap below zero.
    return nFrames <= m_nSize && Range(nChannel, m_nTotal - nFrames, nFrames, pOut);
}

template <class Put> bool SampleHistory::ForEachSample(int nChannel, uint64_t nFirst, size_t nFrames, Put put) const
{
    if (nChannel < 0 || nChannel > 1 || nFirst < Oldest() || nFirst > m_nTotal || nFrames > m_nTotal - nFirst)
        return false;
    // The frame nFirst sits as many frames behind the next write as it is old.
    const size_t i = (m_nNext + m_nCapacity - static_cast<size_t>(m_nTotal - nFirst)) % m_nCapacity;
    // In two straight spans, up to the ring's end and on from its start, so
    // that the loop has no wrap to test and the compiler can vectorise it.
    const size_t nHead = std::min(nFrames, m_nCapacity - i);
    const float* pFrom = m_ring.data() + i * 2 + static_cast<size_t>(nChannel);
    for (size_t k = 0; k < nHead; ++k)
        put(k, pFrom[k * 2]);
    pFrom = m_ring.data() + static_cast<size_t>(nChannel);
    for (size_t k = nHead; k < nFrames; ++k)
        put(k, pFrom[(k - nHead) * 2]);
    return true;
}

bool SampleHistory::Range(int nChannel, uint64_t nFirst, size_t nFrames, float* pOut) const
{
    // The scale is a power of two: the product is the quotient exactly.
    return ForEachSample(nChannel, nFirst, nFrames, [pOut](size_t k, float s) { pOut[k] = s * (1.0f / 32768.0f); });
}

bool SampleHistory::LatestSamples(int nChannel, size_t nFrames, float* pOut) const
{
    return nFrames <= m_nSize &&
           ForEachSample(nChannel, m_nTotal - nFrames, nFrames, [pOut](size_t k, float s) { pOut[k] = s; });
}

bool SampleHistory::LatestFrames(size_t nFrames, float* pOut) const
{
    if (nFrames > m_nSize)
        return false;
    const size_t start = (m_nNext + m_nCapacity - nFrames) % m_nCapacity;
    const size_t first = std::min(nFrames, m_nCapacity - start);
    std::memcpy(pOut, &m_ring[start * 2], first * 2 * sizeof(float));
    std::memcpy(pOut + first * 2, m_ring.data(), (nFrames - first) * 2 * sizeof(float));
    return true;
}
