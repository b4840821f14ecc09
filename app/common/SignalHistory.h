// SPDX-License-Identifier: GPL-3.0-or-later
// The latest frames of the one signal an instrument follows (the "测量" tab,
// the scope and the spectrum windows), kept from the buffers it is handed:
// a buffer of another rate or side is another signal, so what is held is
// forgotten before it goes in. User-interface thread only, like the
// buffers' hand-over.
#pragma once

#include "analysis/SampleHistory.h"

#include <cstddef>

class SignalHistory {
  public:
    // nCapacity: frames kept, the longest stretch an analysis can ask for.
    explicit SignalHistory(size_t nCapacity) : m_samples(nCapacity) {}

    // Whether a buffer at nRate Hz of side nSide (the instrument's own
    // numbering; 0 when it has one) continues the signal held. When it does
    // not, what is held is forgotten and the new signal followed from now.
    bool Continues(int nRate, int nSide = 0);
    // Appends a buffer of interleaved 16-bit stereo samples (nBytes bytes,
    // whole frames of 4 bytes).
    void Push(const short* pSamples, int nBytes);
    // Appends nFrames interleaved stereo frames in 16-bit steps.
    void Push(const float* pFrames, int nFrames);
    // Forgets what is held, while keeping the signal followed (a restart).
    void Clear() { m_samples.Clear(); }
    // Forgets the signal too: its source was lost.
    void Forget();

    // Hz of the signal followed; 0 before the first buffer or once forgotten.
    int Rate() const { return m_nRate; }
    int Side() const { return m_nSide; }
    const SampleHistory& Samples() const { return m_samples; }

  private:
    SampleHistory m_samples;
    int m_nRate = 0;
    int m_nSide = 0;
};
