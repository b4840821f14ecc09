// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/LogSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

LogSweep::LogSweep(const Settings& settings) : m_settings(settings)
{
    Settings& s = m_settings;
    if (!(s.sampleRate > 0))
        s.sampleRate = 48000;
    const double dTop = kMaxFraction * s.sampleRate;
    s.fromHz = std::clamp(std::isfinite(s.fromHz) ? s.fromHz : 20.0, 1.0, dTop / 2);
    s.toHz = std::clamp(std::isfinite(s.toHz) ? s.toHz : dTop, 2 * s.fromHz, dTop);
    s.levelDbfs = std::min(std::isfinite(s.levelDbfs) ? s.levelDbfs : -6.0, 0.0);
    s.sweepSeconds = std::max(std::isfinite(s.sweepSeconds) ? s.sweepSeconds : 2.0, 0.5);
    s.leadSeconds = std::max(std::isfinite(s.leadSeconds) ? s.leadSeconds : 0.2, 0.05);
    s.tailSeconds = std::max(std::isfinite(s.tailSeconds) ? s.tailSeconds : 0.3, 0.0);

    // An octave of margin below: the deconvolved band edge rings for as
    // long as the sweep takes to cross it, and that must fall outside what
    // is reported. Above, the sweep rises fast and its fade is short.
    m_dStartHz = s.fromHz / 2;
    m_dEndHz = std::min(s.toHz * 1.12, dTop);
    m_dRiseSeconds = s.sweepSeconds / std::log(m_dEndHz / m_dStartHz);

    const double fs = s.sampleRate;
    m_nLead = static_cast<size_t>(std::lround(s.leadSeconds * fs));
    m_nSweep = static_cast<size_t>(std::lround(s.sweepSeconds * fs));
    const auto nTail = static_cast<size_t>(std::lround(s.tailSeconds * fs));
    m_samples.assign(m_nLead + m_nSweep + nTail, 0.0);

    // Fades: in over the first half octave (a whole period of the lowest
    // frequency and more), out over the last 1/48 octave.
    const double dFadeIn = m_dRiseSeconds * std::log(2.0) / 2 * fs;
    const double dFadeOut = m_dRiseSeconds * std::log(2.0) / 48 * fs;
    const double dAmplitude = std::pow(10.0, s.levelDbfs / 20.0);
    const double dL = m_dRiseSeconds;
    uint32_t nNoise = 1;
    auto uniform = [&nNoise] {
        nNoise = nNoise * 1664525u + 1013904223u;
        return static_cast<double>(nNoise >> 8) / 16777216.0;
    };
    for (size_t i = 0; i < m_samples.size(); ++i) {
        double v = 0;
        if (i >= m_nLead && i < m_nLead + m_nSweep) {
            const double n = static_cast<double>(i - m_nLead);
            const double t = n / fs;
            // phase(t) = 2 pi f1 L (e^(t/L) - 1): the frequency is f1 e^(t/L).
            const double dPhase = 2 * std::numbers::pi * m_dStartHz * dL * std::expm1(t / dL);
            double dGain = 1;
            if (n < dFadeIn)
                dGain = 0.5 - 0.5 * std::cos(std::numbers::pi * n / dFadeIn);
            const double dLeft = static_cast<double>(m_nSweep) - 1 - n;
            if (dLeft < dFadeOut)
                dGain *= 0.5 - 0.5 * std::cos(std::numbers::pi * dLeft / dFadeOut);
            v = dAmplitude * dGain * std::sin(dPhase);
        }
        // Triangular dither of one step keeps the rounding from turning into
        // harmonics of the sweep.
        const double dSteps = std::round(v * 32768.0 + uniform() - uniform());
        m_samples[i] = std::clamp(dSteps, -32768.0, 32767.0) / 32768.0;
    }
}

double LogSweep::HarmonicAdvance(int k) const
{
    return k >= 1 ? m_dRiseSeconds * std::log(static_cast<double>(k)) * m_settings.sampleRate : 0.0;
}
