// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/OctaveMeter.h"

#include <algorithm>
#include <cmath>
#include <utility>

OctaveMeter::OctaveMeter(OctaveBands::Fraction fraction, Weighting weighting, double dSampleRate, double dSeconds,
                         MicCalibration mic)
    : m_bands(fraction, dSampleRate), m_weighting(weighting), m_dRate(dSampleRate), m_mic(std::move(mic)),
      m_leq(dSeconds), m_window(static_cast<size_t>(kSize))
{
    DbSpectrum::Settings s;
    s.size = kSize;
    s.window = DbSpectrum::Window::BlackmanHarris7;
    s.averaging = DbSpectrum::Averaging::None;
    m_spectrum.SetSettings(s);
}

void OctaveMeter::Reset()
{
    m_nFilled = 0;
    m_nTransforms = 0;
    m_leq.Reset();
    m_spectrum.Reset();
}

void OctaveMeter::Push(const float* pSamples, size_t nSamples)
{
    if (pSamples == nullptr || !(m_dRate > 0))
        return;
    const size_t size = m_window.size();
    while (nSamples > 0) {
        // A full window moves on by a hop to take the next samples.
        if (m_nFilled == size) {
            std::move(m_window.begin() + kHop, m_window.end(), m_window.begin());
            m_nFilled = size - kHop;
        }
        const size_t n = std::min(size - m_nFilled, nSamples);
        for (size_t i = 0; i < n; ++i)
            m_window[m_nFilled + i] = std::isfinite(pSamples[i]) ? pSamples[i] : 0.0f;
        m_nFilled += n;
        pSamples += n;
        nSamples -= n;
        if (m_nFilled == size)
            Transform();
    }
}

void OctaveMeter::Transform()
{
    if (!m_spectrum.Update(m_window.data(), m_dRate))
        return;
    m_power = m_spectrum.Power();
    if (!m_mic.Empty())
        m_mic.ApplyToPower(m_power, BinHz());
    BandLevels levels;
    if (!m_bands.Analyse(m_power, BinHz(), DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::BlackmanHarris7),
                         m_weighting, levels))
        return;
    // The first transform stands for the samples it spans, each later one
    // for the hop it moved on by: together, the time the transforms cover.
    m_leq.Add(levels, (m_nTransforms == 0 ? kSize : kHop) / m_dRate);
    ++m_nTransforms;
}
