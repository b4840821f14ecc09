// SPDX-License-Identifier: GPL-3.0-or-later
// A measurement microphone's calibration: its deviation from flat in dB (and
// phase, when the file gives one) at a list of frequencies, and the
// correction it makes at any frequency. MicCalibrationFile reads one from the
// plain text such microphones ship with; the spectrum and response windows
// apply it to what they measure through that microphone.
//
// Between the listed frequencies the correction is interpolated linearly in
// dB (and degrees) over log frequency; below the first and above the last it
// stays at the end's value. Correcting subtracts the deviation: a microphone
// that reads 2 dB high at 10 kHz has 2 dB taken off there.
#pragma once

#include "analysis/SweepResponse.h"

#include <optional>
#include <vector>

struct MicPoint {
    double frequencyHz = 0; // above 0, ascending in a calibration
    double db = 0;          // the microphone's deviation, dB
    double phaseDeg = 0;    // its phase, degrees (0 when the file has none)
};

class MicCalibration {
  public:
    MicCalibration() = default;
    // points: at least one, frequencies strictly ascending (MicCalibrationFile
    // checks this); bPhase: the points carry a phase.
    MicCalibration(std::vector<MicPoint> points, bool bPhase, std::optional<double> sensitivityDb);

    bool Empty() const { return m_points.empty(); }
    const std::vector<MicPoint>& Points() const { return m_points; }
    bool HasPhase() const { return m_bPhase; }
    // The sensitivity factor a file's header states (dB against the
    // microphone's nominal sensitivity). Kept for the user to read; the
    // corrections below leave it out, since a calibrator's tone
    // (SplCalibration) measures the actual sensitivity.
    std::optional<double> SensitivityDb() const { return m_sensitivityDb; }

    // The deviation at dHz, dB (0 for an empty calibration); a frequency at
    // or below 0 takes the first point's.
    double CorrectionDb(double dHz) const;
    // The phase at dHz, degrees; 0 without phase.
    double CorrectionPhaseDeg(double dHz) const;

    // Corrects a power spectrum in place: power[k] at k * dBinHz loses
    // CorrectionDb there (divided by 10^(dB / 10)).
    void ApplyToPower(std::vector<double>& power, double dBinHz) const;
    // Corrects a frequency response in place: each magnitude loses the
    // deviation at its frequency, each phase the phase (when given), and the
    // harmonics, relative to the fundamental, the difference between the
    // deviation at the harmonic and at the fundamental.
    void ApplyToResponse(std::vector<ResponsePoint>& points) const;

  private:
    // The deviation (or phase) interpolated at dHz.
    double Interpolate(double dHz, double MicPoint::*field) const;

    std::vector<MicPoint> m_points;
    bool m_bPhase = false;
    std::optional<double> m_sensitivityDb;
};
