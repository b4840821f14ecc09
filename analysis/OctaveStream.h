// SPDX-License-Identifier: GPL-3.0-or-later
// The octave-band Leq of a stream of one channel's samples: transforms of
// kSize points (7-term Blackman-Harris, DbSpectrum) every kSize / 2 samples,
// each handed to an OctaveMeter (the microphone's deviation taken off,
// summed into bands, averaged over time). The first transform stands for
// the kSize samples it spans, each later one for the kHop it moved on by,
// so the Leq's time is the span the transforms cover (up to a hop less
// than what was pushed). The command line's `--measure-octave` runs it on
// what it captures; the spectrum window feeds its OctaveMeter from its own
// spectra instead.
//
// Resolution: at 48000 Hz the transform's bins are 0.73 Hz wide, so every
// 1/3-octave band from 20 Hz up holds its figures (OctaveBands'
// FirstResolvedBand; at 96000 Hz from 31.5 Hz, at 192000 Hz from 63 Hz);
// the bands below are given and marked. Accuracy (tests/analysis): a sine at
// a band's mid frequency reads its level in its band within 0.05 dB, the
// weighting's within the standard's table's rounding. Noise reads as
// OctaveBands says of its spectrum, within what the averaging time allows:
// a band's level spreads by about 4.3 dB / sqrt(bandwidth x time), 0.3 dB
// for the 20 Hz third-octave band over a minute, 0.06 dB over 20 minutes.
#pragma once

#include "analysis/DbSpectrum.h"
#include "analysis/OctaveMeter.h"

#include <cstddef>
#include <vector>

class OctaveStream {
  public:
    static constexpr int kSize = DbSpectrum::kMaxSize;
    static constexpr int kHop = kSize / 2;

    // settings: the bands, weighting and Leq time; mic: the microphone's
    // calibration (empty: none).
    OctaveStream(const OctaveMeter::Settings& settings, double dSampleRate, const MicCalibration& mic = {});

    // Adds samples (fractions of full scale, one channel); a transform every
    // kHop of them once kSize have come. Samples that are not finite count
    // as silence.
    void Push(const float* pSamples, size_t nSamples);
    // Forgets the samples and the average.
    void Reset();

    // The bands and their levels (in dBFS unless the meter is told a unit).
    OctaveMeter& Meter() { return m_meter; }
    const OctaveMeter& Meter() const { return m_meter; }
    int Transforms() const { return m_nTransforms; }
    double BinHz() const { return m_dRate / kSize; }

  private:
    void Transform();

    OctaveMeter m_meter;
    double m_dRate;
    DbSpectrum m_spectrum;
    std::vector<float> m_window; // the newest kSize samples, oldest first
    size_t m_nFilled = 0;        // of m_window
    int m_nTransforms = 0;
};
