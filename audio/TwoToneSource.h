// SPDX-License-Identifier: GPL-3.0-or-later
// The two tones of an intermodulation measurement played together: the
// command line's `--measure-imd` (through PlayCaptureLoop) and the "互调"
// window's output fill their buffers from it. Each tone is a SineSource's
// unit sine (the same phasor, the same phase accuracy as the test tone); the
// sum gets the test tone's triangular dither of one step of the resolution.
// One object per signal, used on one thread at a time.
//
// Level: the sum's peak is that of one sine at the level set (AES17 dBFS):
// A1 + A2 = 10^(dBFS / 20) of full scale, with A1 / A2 the ratio. At 0 dBFS
// the two tones' peaks together reach full scale and no further. Both tones
// start at phase 0 at the first sample (sines).
#pragma once

#include "audio/SampleFormat.h"
#include "audio/SineSource.h"
#include "audio/TriangularDither.h"

#include <cstddef>

class TwoToneSource {
  public:
    // f1Hz, f2Hz: the tones; ratio: f1's amplitude over f2's (> 0);
    // levelDbfs: at most 0 (higher plays at 0), -inf is silence.
    TwoToneSource(double sampleRate, double f1Hz, double f2Hz, double ratio, double levelDbfs);

    // The peaks of the two tones, fractions of full scale.
    double Amplitude1() const { return m_dAmplitude1; }
    double Amplitude2() const { return m_dAmplitude2; }

    // The next nSamples of the sum, fractions of full scale, no dither.
    void FillUnit(double* pOut, size_t nSamples);
    // The next nFrames interleaved stereo frames, the same sample on both
    // channels, as the format's bytes: dithered and rounded to 16 or 24 bits
    // as SineSource does its tone (16-bit full scale 32767), float ones as
    // they are.
    void FillStereo(void* pFrames, size_t nFrames, SampleFormat format);

  private:
    SineSource m_tone1, m_tone2;
    double m_dAmplitude1 = 0, m_dAmplitude2 = 0;
    TriangularDither m_dither;
};
