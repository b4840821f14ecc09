// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window's octave analyser: it takes each power spectrum the
// window's DbSpectrum makes, takes the measurement microphone's deviation
// off it (when one is applied), sums it into fractional-octave bands with a
// weighting (OctaveBands) and averages the bands over the time chosen
// (BandLeq). The spectrum window (CSpectrumOctave) feeds it its spectra,
// OctaveStream those it makes of a stream of samples for the command line;
// a test can drive it with spectra alone.
//
// Levels: dB SPL once an SPL calibration is made for the input's rate, else
// dBV once the input is calibrated in volts, else dBFS (AES17).
//
// Accuracy: OctaveBands' at the transform length used. With the window's
// default 8192 points at 48000 Hz (5.86 Hz a bin) the 1/3-octave bands are
// resolved (6 bins wide or more) from 160 Hz up; there periodic pink noise
// (audio/PeriodicNoise, a period of 65536 samples) averaged over 10 s reads
// flat within 0.3 dB per band (held by tests/app), and a tone at a band's
// centre reads its level within 0.1 dB. Random noise adds the spread of its
// estimate, about 4.3 / sqrt(B T) dB for a band B Hz wide averaged T s:
// 0.1 dB in the 160 Hz band (37 Hz) takes 60 s. FirstResolvedBand says where that starts;
// bands below it are drawn but a tone there spreads into its neighbours.
#pragma once

#include "analysis/BandLeq.h"
#include "analysis/MicCalibration.h"
#include "analysis/OctaveBands.h"
#include "analysis/SplCalibration.h"

#include <memory>
#include <string>
#include <vector>

class OctaveMeter {
  public:
    struct Settings {
        OctaveBands::Fraction fraction = OctaveBands::Fraction::Third;
        Weighting weighting = Weighting::Z;
        double leqSeconds = 0; // 0: until Reset
    };

    // New settings start the average again.
    void SetSettings(const Settings& s);
    const Settings& GetSettings() const { return m_settings; }
    // The microphone's calibration to take off each spectrum (copied; an
    // empty one applies none). Starts the average again.
    void SetMicrophone(const MicCalibration& mic);
    bool MicrophoneApplied() const { return !m_mic.Empty(); }

    // One power spectrum (DbSpectrum::Power() of a transform at dRate Hz,
    // bin width dBinHz, window noise bandwidth dEnbwBins) standing for
    // dSeconds of input. A new rate starts again. False, adding nothing,
    // for a spectrum OctaveBands refuses or a time that is not positive.
    bool Add(const std::vector<double>& power, double dRate, double dBinHz, double dEnbwBins, double dSeconds);
    void Reset();

    // The bands of the spectra added (null before the first).
    const OctaveBands* Bands() const { return m_pBands.get(); }
    // The first band of Bands() that holds a tone's level at the last
    // spectrum's bin width.
    size_t FirstResolvedBand() const;
    // The average so far: one level per band and the overall level, in
    // Unit(); empty before the first spectrum.
    std::vector<double> BandDb() const;
    double OverallDb() const;
    double Elapsed() const { return m_leq.Elapsed(); }
    bool Complete() const { return m_leq.Complete(); }

    // The unit levels are given in, and how: a calibration in volts (0 for
    // none) and an SPL calibration for the input.
    void SetUnit(double dInputVrmsAtFullScale, const SplCalibration& spl);
    const char* Unit() const;
    // The level in Unit() of an AES17 power.
    double ToUnit(double dPower) const;

  private:
    Settings m_settings;
    MicCalibration m_mic;
    std::unique_ptr<OctaveBands> m_pBands;
    BandLeq m_leq;
    BandLevels m_levels;
    std::vector<double> m_corrected;
    double m_dBinHz = 0;
    double m_dVoltsDb = 0; // dBV minus dBFS, when calibrated in volts
    bool m_bVolts = false;
    SplCalibration m_spl;
};
