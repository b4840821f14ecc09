// SPDX-License-Identifier: GPL-3.0-or-later
// The sine of every tone the instruments play: the measurement tab's test
// tone (CTestTone, on its device's worker thread) and the command line's
// (`soundlab --measure-distortion`, through PlayCaptureLoop) fill their
// buffers from it, so that both put the same samples on the same loop and
// read it alike. One object per tone, used on one thread at a time.
//
// The sine comes from a rotating phasor: each sample multiplies a unit
// complex number by the step e^(i 2 pi f / rate), one complex multiplication
// in place of a sin(). Every kResync samples the phasor is set afresh from
// the phase reached (kept in long double, within one turn), which puts it
// back to length 1 and back on the exact angle: neither its amplitude nor its
// phase drifts however long the tone plays (the step's rounding alone would
// move the phase by 1e-8 rad an hour). A new frequency or level is taken at
// the next sample; the phase carries on from where it was, so a change makes
// no jump in the waveform. The first sample of a tone is at phase 0.
//
// Accuracy (held by tests/audio/test_tone.cpp against the sine of the
// exact phase, computed in long double):
// - Amplitude: within 1e-12 of the set amplitude, at any time.
// - Phase: within 1e-10 rad after an hour at 48000 Hz from 10 Hz to 20 kHz
//   (the frequency as exact as the long double step), carried on across
//   buffers and across changes of frequency and level.
// - 16-bit samples: amplitude 32767 * 10^(dBFS / 20) (AES17: a full-scale
//   sine is 0 dBFS), plus TriangularDither, rounded and clipped to 16 bits;
//   the error is the dither's steady 0.5 step RMS. 24-bit samples the same
//   in 24-bit steps (8388607 full scale); float ones 10^(dBFS / 20) exact to
//   the float's rounding.
#pragma once

#include "audio/SampleFormat.h"
#include "audio/TriangularDither.h"

#include <cstddef>
#include <cstdint>

class SineSource {
  public:
    // The phasor is set afresh from the phase this often (samples).
    static constexpr size_t kResync = 4096;

    explicit SineSource(double dSampleRate = 48000.0);

    // Hz; from the next sample on, the phase carrying on. A value that is not
    // finite is ignored.
    void SetFrequency(double dHz);
    double GetFrequency() const { return m_dFrequency; }
    // dBFS (AES17), at most 0: higher values play at 0 dBFS, -inf is
    // silence, NaN is ignored.
    void SetLevel(double dDbfs);
    double GetLevel() const { return m_dLevelDbfs; }
    // Samples a second; keeps the frequency in Hz.
    void SetSampleRate(double dSampleRate);

    // Back to phase 0 and to the start of the dither's sequence.
    void Restart();

    // The next nSamples values of the unit sine (amplitude 1, no dither).
    void FillUnit(double* pOut, size_t nSamples);
    // The next nFrames interleaved 16-bit stereo frames, the same sample on
    // both channels: the sine at its level, dithered, rounded and clipped.
    void FillStereo16(int16_t* pFrames, size_t nFrames);
    // The same in any of the instruments' resolutions, as the format's
    // bytes: the amplitude is the set level of the format's full scale (the
    // largest code of 16 or 24 bits, 1.0 in float), 24-bit samples get the
    // same triangular dither of one 24-bit step, float ones none.
    void FillStereo(void* pFrames, size_t nFrames, SampleFormat format);

  private:
    void UpdateStep();
    // Sets the phasor from the phase reached.
    void Resync();

    double m_dSampleRate;
    double m_dFrequency = 1000.0;
    double m_dLevelDbfs = 0.0;
    double m_dAmplitude = 32767.0; // peak, in 16-bit steps
    long double m_step = 0;        // radians a sample, 2 pi f / rate
    double m_dStepRe = 1.0;        // e^(i step)
    double m_dStepIm = 0.0;
    long double m_phase = 0; // radians, 0 to 2 pi: of the sample where the phasor was last set
    size_t m_nSinceSync = 0; // samples since then
    double m_dRe = 1.0;      // the phasor: cos and sin of the phase of the next sample
    double m_dIm = 0.0;
    TriangularDither m_dither;
};
