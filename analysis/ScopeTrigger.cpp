// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ScopeTrigger.h"

#include <algorithm>
#include <cmath>

namespace {

// Crossings kept at most: ten seconds of a 1 kHz tone, more than any sweep
// of the slowest timebase needs.
constexpr size_t kMaxCrossings = 16384;

// Where, between p1 (at 0) and p2 (at 1), the cubic through p0..p3 (at -1,
// 0, 1, 2) takes the value y: Newton's method from the straight line's
// answer, kept within the interval.
double CubicCrossing(double p0, double p1, double p2, double p3, double y)
{
    double u = (y - p1) / (p2 - p1);
    if (!std::isfinite(u))
        return 0.5;
    u = std::clamp(u, 0.0, 1.0);
    // Lagrange form through (-1,p0) (0,p1) (1,p2) (2,p3).
    auto value = [&](double t) {
        return -p0 * t * (t - 1) * (t - 2) / 6 + p1 * (t + 1) * (t - 1) * (t - 2) / 2 - p2 * (t + 1) * t * (t - 2) / 2 +
               p3 * (t + 1) * t * (t - 1) / 6;
    };
    auto slope = [&](double t) {
        return -p0 * (3 * t * t - 6 * t + 2) / 6 + p1 * (3 * t * t - 4 * t - 1) / 2 - p2 * (3 * t * t - 2 * t - 2) / 2 +
               p3 * (3 * t * t - 1) / 6;
    };
    for (int i = 0; i < 6; ++i) {
        const double d = slope(u);
        if (d == 0 || !std::isfinite(d))
            break;
        const double next = std::clamp(u - (value(u) - y) / d, 0.0, 1.0);
        const bool bDone = std::abs(next - u) < 1e-9;
        u = next;
        if (bDone)
            break;
    }
    return u;
}

} // namespace

void ScopeTrigger::SetSettings(const Settings& s)
{
    m_settings = s;
    m_settings.channel = s.channel == 1 ? 1 : 0;
    m_settings.hysteresis = std::max(0.0, s.hysteresis);
    // Crossings of the old level are no crossings of the new one; the
    // samples held still count for arming.
    m_crossings.clear();
    m_bArmed = false;
}

void ScopeTrigger::Reset()
{
    m_nScanned = 0;
    m_nHeld = 0;
    m_bArmed = false;
    m_crossings.clear();
}

void ScopeTrigger::Scan(const int16_t* pFrames, size_t nFrames)
{
    ScanFrames(pFrames, nFrames);
}

void ScopeTrigger::Scan(const float* pFrames, size_t nFrames)
{
    ScanFrames(pFrames, nFrames);
}

template <class Sample> void ScopeTrigger::ScanFrames(const Sample* pFrames, size_t nFrames)
{
    const size_t ch = static_cast<size_t>(m_settings.channel);
    size_t i = 0;
    for (; i < nFrames && m_nHeld < 4; ++i)
        Take(pFrames[2 * i + ch] / 32768.0);
    // Four samples held: Take's steps with what stays the same for the
    // whole buffer worked out once.
    const double sign = m_settings.slope == Slope::Rising ? 1.0 : -1.0;
    const double level = sign * m_settings.level;
    const double arm = level - m_settings.hysteresis;
    for (; i < nFrames; ++i) {
        m_last[0] = m_last[1];
        m_last[1] = m_last[2];
        m_last[2] = m_last[3];
        m_last[3] = pFrames[2 * i + ch] / 32768.0;
        ++m_nScanned;
        const double a = sign * m_last[1], b = sign * m_last[2];
        if (a <= arm)
            m_bArmed = true;
        if (m_bArmed && a < level && b >= level)
            Cross(sign, level);
    }
}

void ScopeTrigger::Take(double x)
{
    // The crossing is looked for between the two middle samples of four,
    // so it is found one sample after it happens.
    std::copy(m_last + 1, m_last + 4, m_last);
    m_last[3] = x;
    m_nHeld = std::min(m_nHeld + 1, 4);
    ++m_nScanned;
    if (m_nHeld < 3)
        return;
    const bool bRising = m_settings.slope == Slope::Rising;
    // Rising: as if the signal were turned upside down for a falling one.
    const double sign = bRising ? 1.0 : -1.0;
    const double level = sign * m_settings.level;
    const double a = sign * m_last[1], b = sign * m_last[2];
    if (a <= level - m_settings.hysteresis)
        m_bArmed = true;
    if (!m_bArmed || !(a < level && b >= level))
        return;
    Cross(sign, level);
}

void ScopeTrigger::Cross(double sign, double level)
{
    m_bArmed = false;
    const double a = sign * m_last[1], b = sign * m_last[2];
    // m_last[1] is frame m_nScanned - 3.
    const double p0 = m_nHeld == 4 ? sign * m_last[0] : 2 * a - b;
    const double u = CubicCrossing(p0, a, b, sign * m_last[3], level);
    m_crossings.push_back(static_cast<double>(m_nScanned - 3) + u);
    if (m_crossings.size() > kMaxCrossings)
        m_crossings.pop_front();
}

std::optional<double> ScopeTrigger::Newest(double dBefore, double dAfter, uint64_t nOldest)
{
    const double oldest = static_cast<double>(nOldest);
    while (!m_crossings.empty() && m_crossings.front() - dBefore < oldest)
        m_crossings.pop_front();
    const double end = static_cast<double>(m_nScanned);
    for (auto it = m_crossings.rbegin(); it != m_crossings.rend(); ++it)
        if (*it + dAfter <= end)
            return *it;
    return std::nullopt;
}

std::optional<double> ScopeTrigger::First(double dBefore, double dAfter, uint64_t nOldest, double dAfterPos) const
{
    const double oldest = static_cast<double>(nOldest);
    for (double t : m_crossings) {
        if (t <= dAfterPos || t - dBefore < oldest)
            continue;
        // Later crossings need even more of what has not come yet.
        if (t + dAfter > static_cast<double>(m_nScanned))
            break;
        return t;
    }
    return std::nullopt;
}
