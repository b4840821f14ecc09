// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/OctaveMeter.h"

#include <cmath>

void OctaveMeter::SetSettings(const Settings& s)
{
    m_settings = s;
    m_leq.SetSeconds(s.leqSeconds >= 0 && std::isfinite(s.leqSeconds) ? s.leqSeconds : 0);
    // An OctaveBands keeps the fraction it was built with, so it is dropped here and the next Add
    // makes one for the new settings. Until then Bands() is null.
    m_pBands.reset();
    Reset();
}

void OctaveMeter::SetMicrophone(const MicCalibration& mic)
{
    m_mic = mic;
    Reset();
}

void OctaveMeter::Reset()
{
    m_leq.Reset();
}

bool OctaveMeter::Add(const std::vector<double>& power, double dRate, double dBinHz, double dEnbwBins, double dSeconds)
{
    if (!(dSeconds > 0) || !std::isfinite(dSeconds))
        return false;
    if (m_pBands == nullptr || m_pBands->SampleRate() != dRate || m_dBinHz != dBinHz) {
        // Another rate makes other bands; another transform length another
        // resolution: the average starts again either way.
        m_pBands = std::make_unique<OctaveBands>(m_settings.fraction, dRate);
        m_dBinHz = dBinHz;
        m_leq.Reset();
    }
    const std::vector<double>* pPower = &power;
    // The input is const, so the correction works on a copy, whose storage is reused from one
    // spectrum to the next; without a microphone nothing is copied.
    if (!m_mic.Empty()) {
        m_corrected = power;
        m_mic.ApplyToPower(m_corrected, dBinHz);
        pPower = &m_corrected;
    }
    if (!m_pBands->Analyse(*pPower, dBinHz, dEnbwBins, m_settings.weighting, m_levels))
        return false;
    return m_leq.Add(m_levels, dSeconds);
}

size_t OctaveMeter::FirstResolvedBand() const
{
    // Uses the bin width kept by Add, so the answer follows the last transform length.
    return m_pBands != nullptr ? m_pBands->FirstResolvedBand(m_dBinHz) : 0;
}

std::vector<double> OctaveMeter::BandDb() const
{
    std::vector<double> db;
    for (double p : m_leq.Leq().power)
        db.push_back(ToUnit(p));
    return db;
}

double OctaveMeter::OverallDb() const
{
    return m_leq.Elapsed() > 0 ? ToUnit(m_leq.Leq().overall) : -INFINITY;
}

// The average holds powers and is converted only on reading, so a change of unit needs no restart
// and applies to what is already averaged.
void OctaveMeter::SetUnit(double dInputVrmsAtFullScale, const SplCalibration& spl)
{
    m_bVolts = dInputVrmsAtFullScale > 0 && std::isfinite(dInputVrmsAtFullScale);
    m_dVoltsDb = m_bVolts ? 20 * std::log10(dInputVrmsAtFullScale) : 0;
    m_spl = spl;
}

// The order of choice, SPL, then volts, then full scale, must match ToUnit, or levels would carry
// the wrong unit.
const char* OctaveMeter::Unit() const
{
    if (m_spl.Calibrated())
        return "dB SPL";
    return m_bVolts ? "dBV" : "dBFS";
}

double OctaveMeter::ToUnit(double dPower) const
{
    const double dDbfs = OctaveBands::Dbfs(dPower);
    if (m_spl.Calibrated())
        return m_spl.ToDbSpl(dDbfs);
    return m_bVolts ? dDbfs + m_dVoltsDb : dDbfs;
}
