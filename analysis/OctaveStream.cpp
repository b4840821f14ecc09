// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/OctaveStream.h"

#include <algorithm>
#include <cmath>

OctaveStream::OctaveStream(const OctaveMeter::Settings& settings, double dSampleRate, const MicCalibration& mic)
    : m_dRate(dSampleRate), m_window(static_cast<size_t>(kSize))
{
    m_meter.SetSettings(settings);
    m_meter.SetMicrophone(mic);
    DbSpectrum::Settings s;
    s.size = kSize;
    s.window = DbSpectrum::Window::BlackmanHarris7;
    // No averaging here: OctaveMeter averages over time, and a spectrum averaged beforehand would
    // count its input more than once.
    s.averaging = DbSpectrum::Averaging::None;
    m_spectrum.SetSettings(s);
}

void OctaveStream::Reset()
{
    // The old samples stay in m_window but are overwritten before the next transform. With the
    // transform count at 0, that one again stands for kSize samples.
    m_nFilled = 0;
    m_nTransforms = 0;
    m_meter.Reset();
    m_spectrum.Reset();
}

// Takes pieces of any length. Two kSize of samples give three transforms, standing for kSize + 2
// kHop, which is the same length.
void OctaveStream::Push(const float* pSamples, size_t nSamples)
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

void OctaveStream::Transform()
{
    if (!m_spectrum.Update(m_window.data(), m_dRate))
        return;
    const double dSeconds = (m_nTransforms == 0 ? kSize : kHop) / m_dRate;
    // Counted only when the meter accepts the spectrum, so the first one accepted is the one
    // credited with the full window.
    if (m_meter.Add(m_spectrum.Power(), m_dRate, BinHz(),
                    DbSpectrum::NoiseBandwidthBins(DbSpectrum::Window::BlackmanHarris7), dSeconds))
        ++m_nTransforms;
}
