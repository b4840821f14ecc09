// SPDX-License-Identifier: GPL-3.0-or-later
// The sine tone generator that fills playback buffers. Its phase lives for the
// whole run of the program, so a restarted tone continues where it stopped.
#pragma once

#include <cstdint>

// Phase of the tone generator in radians; 0.0 at program start, never reset.
extern double g_dSinePhase;

// Writes nCount 16-bit samples (left and right get the same value) of a sine
// of nFreq Hz at nRate samples per second, amplitude 32766, continuing from
// g_dSinePhase.
void GenerateSine(int16_t* pSamples, int nCount, int nFreq, int nRate);
