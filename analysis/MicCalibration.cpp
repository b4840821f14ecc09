// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MicCalibration.h"

#include <algorithm>
#include <cmath>
#include <utility>

MicCalibration::MicCalibration(std::vector<MicPoint> points, bool bPhase, std::optional<double> sensitivityDb)
    : m_points(std::move(points)), m_bPhase(bPhase), m_sensitivityDb(sensitivityDb)
{
}

double MicCalibration::Interpolate(double dHz, double MicPoint::*field) const
{
    if (m_points.empty())
        return 0;
    if (!(dHz > m_points.front().frequencyHz))
        return m_points.front().*field;
    if (dHz >= m_points.back().frequencyHz)
        return m_points.back().*field;
    const auto above = std::upper_bound(m_points.begin(), m_points.end(), dHz,
                                        [](double f, const MicPoint& p) { return f < p.frequencyHz; });
    const MicPoint& hi = *above;
    const MicPoint& lo = *(above - 1);
    const double t = std::log(dHz / lo.frequencyHz) / std::log(hi.frequencyHz / lo.frequencyHz);
    return lo.*field + t * (hi.*field - lo.*field);
}

double MicCalibration::CorrectionDb(double dHz) const
{
    return Interpolate(dHz, &MicPoint::db);
}

double MicCalibration::CorrectionPhaseDeg(double dHz) const
{
    return m_bPhase ? Interpolate(dHz, &MicPoint::phaseDeg) : 0.0;
}

void MicCalibration::ApplyToPower(std::vector<double>& power, double dBinHz) const
{
    if (m_points.empty())
        return;
    // The bins ascend: walk the segments along with them, rather than
    // searching for each bin's, and take one logarithm and one exponential
    // a bin.
    const double toGain = -std::log(10.0) / 10.0;
    size_t j = 0;      // m_points[j] is the first point above the bin
    double perLog = 0; // dB per unit of ln f in the segment below j
    for (size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * dBinHz;
        bool moved = false;
        while (j < m_points.size() && m_points[j].frequencyHz <= f) {
            ++j;
            moved = true;
        }
        double db = 0;
        if (j == 0) {
            db = m_points.front().db;
        } else if (j == m_points.size()) {
            db = m_points.back().db;
        } else {
            const MicPoint& lo = m_points[j - 1];
            if (moved)
                perLog = (m_points[j].db - lo.db) / std::log(m_points[j].frequencyHz / lo.frequencyHz);
            db = lo.db + std::log(f / lo.frequencyHz) * perLog;
        }
        power[k] *= std::exp(toGain * db);
    }
}

void MicCalibration::ApplyToResponse(std::vector<ResponsePoint>& points) const
{
    if (m_points.empty())
        return;
    for (ResponsePoint& p : points) {
        const double at = CorrectionDb(p.frequencyHz);
        p.magnitudeDb -= at;
        if (m_bPhase)
            p.phaseDeg -= CorrectionPhaseDeg(p.frequencyHz);
        // A harmonic's level is relative to the fundamental's: each was
        // heard with the deviation at its own frequency. NaN stays NaN.
        p.h2Db += at - CorrectionDb(2 * p.frequencyHz);
        p.h3Db += at - CorrectionDb(3 * p.frequencyHz);
    }
}
