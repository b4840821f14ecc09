// SPDX-License-Identifier: GPL-3.0-or-later
// The offset from dBFS to dB SPL for one microphone on one input, found from
// a sound calibrator's tone (94.0 dB or 114.0 dB SPL at 1 kHz as a rule). The
// spectrum window's octave analyser reads its levels in dB SPL with it; the
// calibration dialog makes it from the tone the measurement page analyses.
//
// dB SPL = dBFS + offset, offset = calibrator's dB SPL - tone's dBFS, where
// the tone's dBFS (AES17) is corrected by the microphone's deviation at the
// tone's frequency when a MicCalibration is in use, so the offset applies to
// spectra corrected by it. 0 dB SPL is 20 uPa.
#pragma once

#include "analysis/MicCalibration.h"
#include "analysis/ToneAnalyzer.h"

#include <optional>
#include <string>

class SplCalibration {
  public:
    static constexpr double kMinReferenceDbSpl = 60;
    static constexpr double kMaxReferenceDbSpl = 150;
    // A calibrator's tone below this would leave the offset to the noise.
    static constexpr double kMinToneDbfs = -100;
    // How far the tone may lie from the calibrator's frequency, as a
    // fraction (calibrators hold theirs to 1 % or better).
    static constexpr double kFrequencyTolerance = 0.05;

    // Not calibrated.
    SplCalibration() = default;

    // From the tone's level as measured (dBFS) and the calibrator's
    // (dB SPL); dMicCorrectionDb: the microphone's deviation at the tone
    // (0 without a microphone calibration). nullopt, with the reason in
    // `error` (Simplified Chinese), for a level that is not finite, a tone
    // below kMinToneDbfs or above full scale, or a calibrator level outside
    // kMinReferenceDbSpl..kMaxReferenceDbSpl.
    static std::optional<SplCalibration> FromTone(double dToneDbfs, double dReferenceDbSpl, double dMicCorrectionDb,
                                                  std::string& error);
    // The same from the analysis of the calibrator's tone: it must have
    // found a tone without overload within kFrequencyTolerance of
    // dReferenceHz. pMic: the microphone's calibration, or null.
    static std::optional<SplCalibration> FromReport(const ToneReport& report, double dReferenceDbSpl,
                                                    double dReferenceHz, const MicCalibration* pMic,
                                                    std::string& error);

    bool Calibrated() const { return m_bCalibrated; }
    // dB SPL = dBFS + OffsetDb(); 0 when not calibrated.
    double OffsetDb() const { return m_dOffsetDb; }
    // A level in dBFS as dB SPL; NaN when not calibrated.
    double ToDbSpl(double dDbfs) const;
    // The sound pressure (RMS, pascal) that reads as a full-scale sine; NaN
    // when not calibrated.
    double PascalAtFullScale() const;

  private:
    bool m_bCalibrated = false;
    double m_dOffsetDb = 0;
};
