// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/BandLeq.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsPower(double p)
{
    return std::isfinite(p) && p >= 0;
}

} // namespace

BandLeq::BandLeq(double dSeconds)
{
    SetSeconds(dSeconds);
}

bool BandLeq::SetSeconds(double dSeconds)
{
    if (!std::isfinite(dSeconds) || dSeconds < 0)
        return false;
    m_dSeconds = dSeconds;
    Reset();
    return true;
}

void BandLeq::Reset()
{
    m_dElapsed = 0;
    m_energy = BandLevels{};
}

bool BandLeq::Add(const BandLevels& levels, double dSeconds)
{
    // The checks all come before the sums are touched, so a refused spectrum leaves the average as
    // it was.
    if (!std::isfinite(dSeconds) || dSeconds <= 0 || !IsPower(levels.overall))
        return false;
    // The first spectrum after a reset fixes the band count; until then any count is accepted.
    if (m_dElapsed > 0 && levels.power.size() != m_energy.power.size())
        return false;
    if (!std::all_of(levels.power.begin(), levels.power.end(), IsPower))
        return false;
    // Tested after the checks, so a full average still refuses bad input but accepts good input
    // without adding it.
    if (Complete())
        return true;
    // With 1 s set and 0.75 s elapsed, a 0.5 s spectrum counts for 0.25 s; with no time set it
    // counts in full.
    const double t = m_dSeconds > 0 ? std::min(dSeconds, m_dSeconds - m_dElapsed) : dSeconds;
    if (m_dElapsed == 0)
        m_energy.power.assign(levels.power.size(), 0.0);
    for (size_t i = 0; i < levels.power.size(); ++i)
        m_energy.power[i] += levels.power[i] * t;
    m_energy.overall += levels.overall * t;
    m_dElapsed += t;
    return true;
}

BandLevels BandLeq::Leq() const
{
    BandLevels mean;
    if (m_dElapsed <= 0)
        return mean;
    mean.power.resize(m_energy.power.size());
    for (size_t i = 0; i < mean.power.size(); ++i)
        mean.power[i] = m_energy.power[i] / m_dElapsed;
    mean.overall = m_energy.overall / m_dElapsed;
    return mean;
}
