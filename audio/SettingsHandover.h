// SPDX-License-Identifier: GPL-3.0-or-later
// Hands a value from one writer thread to one reader thread without a lock:
// the function generator's settings, published on the user-interface thread
// and taken on the audio thread at the start of each buffer. Three slots:
// the writer fills its own and swaps it with the shared one; the reader swaps
// the shared one with its own when it holds something newer. Neither side
// ever waits or allocates, and the reader sees whole values only, the newest
// published (values published in between may be skipped).
#pragma once

#include <atomic>

template <class T> class SettingsHandover {
  public:
    // Writer thread: the next value.
    void Publish(const T& value)
    {
        m_slots[m_nBack] = value;
        m_nBack = m_shared.exchange(m_nBack | kFresh, std::memory_order_acq_rel) & kIndex;
    }
    // Reader thread: true and the newest value in `out` when one was
    // published since the last Take.
    bool Take(T& out)
    {
        if ((m_shared.load(std::memory_order_acquire) & kFresh) == 0)
            return false;
        m_nFront = m_shared.exchange(m_nFront, std::memory_order_acq_rel) & kIndex;
        out = m_slots[m_nFront];
        return true;
    }

  private:
    static constexpr unsigned kIndex = 3, kFresh = 4;
    T m_slots[3] = {};
    std::atomic<unsigned> m_shared{0};
    unsigned m_nBack = 1;  // the writer's
    unsigned m_nFront = 2; // the reader's
};
