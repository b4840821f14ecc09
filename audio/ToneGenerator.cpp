// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ToneGenerator.h"

#include <cmath>

double g_dSinePhase = 0.0;

void GenerateSine(int16_t* pSamples, int nCount, int nFreq, int nRate)
{
    if (nCount < 1)
        return;
    const double twoPi = 6.283185307179586;
    // The frequency is multiplied by 2 pi first, then divided by the rate.
    const double increment = nFreq * twoPi / nRate;
    double phase = g_dSinePhase;
    for (int i = 0; i < nCount; i += 2) {
        const auto v = static_cast<int16_t>(static_cast<int>(std::sin(phase) * 32766.0));
        pSamples[i] = v;
        if (i + 1 < nCount)
            pSamples[i + 1] = v;
        phase = phase + increment;
        if (phase > twoPi)
            phase -= twoPi;
    }
    g_dSinePhase = phase;
}
