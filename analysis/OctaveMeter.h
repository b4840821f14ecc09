// SPDX-License-Identifier: GPL-3.0-or-later
// The octave-band Leq of a stream of one channel's samples: transforms of
// kSize points (7-term Blackman-Harris, DbSpectrum) every kSize / 2 samples,
// each corrected by a measurement microphone's calibration when one is
// given, summed into bands (OctaveBands) and averaged over time (BandLeq):
// the first transform stands for the kSize samples it spans, each later one
// for the kHop it moved on by, so the Leq's time is the span the transforms
// cover (up to a hop less than what was pushed). The
// command line's `--measure-octave` runs it on what it captures; the tests
// feed it samples directly.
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
// A periodic noise of the transform's length does not read flatter: the
// window mixes each bin with its neighbours, whose random phases then stay
// the same from one transform to the next.
#pragma once

#include "analysis/BandLeq.h"
#include "analysis/DbSpectrum.h"
#include "analysis/MicCalibration.h"
#include "analysis/OctaveBands.h"

#include <cstddef>
#include <vector>

class OctaveMeter {
  public:
    static constexpr int kSize = DbSpectrum::kMaxSize;
    static constexpr int kHop = kSize / 2;

    // dSeconds: the Leq's time (0: everything until Reset); mic: the
    // microphone's calibration (empty: none).
    OctaveMeter(OctaveBands::Fraction fraction, Weighting weighting, double dSampleRate, double dSeconds = 0,
                MicCalibration mic = MicCalibration());

    // Adds samples (fractions of full scale, one channel); a transform every
    // kHop of them once kSize have come. Samples that are not finite count
    // as silence.
    void Push(const float* pSamples, size_t nSamples);
    // Forgets the samples and the average.
    void Reset();

    const OctaveBands& Bands() const { return m_bands; }
    const BandLeq& Leq() const { return m_leq; }
    int Transforms() const { return m_nTransforms; }
    double BinHz() const { return m_dRate / kSize; }
    // Index of the first band that holds its figures at this rate.
    size_t FirstResolvedBand() const { return m_bands.FirstResolvedBand(BinHz()); }

  private:
    void Transform();

    OctaveBands m_bands;
    Weighting m_weighting;
    double m_dRate;
    MicCalibration m_mic;
    DbSpectrum m_spectrum;
    BandLeq m_leq;
    std::vector<float> m_window; // the newest kSize samples, oldest first
    size_t m_nFilled = 0;        // of m_window
    int m_nTransforms = 0;
    std::vector<double> m_power;
};
