// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SineSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SineSource::SineSource(double dSampleRate) : m_dSampleRate(dSampleRate > 0 ? dSampleRate : 48000.0)
{
    UpdateStep();
}

void SineSource::SetFrequency(double dHz)
{
    if (dHz == m_dFrequency)
        return;
    m_dFrequency = dHz;
    UpdateStep();
}

void SineSource::SetLevel(double dDbfs)
{
    if (dDbfs == m_dLevelDbfs)
        return;
    m_dLevelDbfs = dDbfs;
    // A full-scale sine peaks at 32767, the largest sample there is.
    m_dAmplitude = 32767.0 * std::pow(10.0, std::min(0.0, dDbfs) / 20.0);
}

void SineSource::SetSampleRate(double dSampleRate)
{
    if (dSampleRate <= 0 || dSampleRate == m_dSampleRate)
        return;
    m_dSampleRate = dSampleRate;
    UpdateStep();
}

void SineSource::Restart()
{
    m_dRe = 1.0;
    m_dIm = 0.0;
    m_nSinceNormal = 0;
    m_dither.Restart();
}

void SineSource::UpdateStep()
{
    const double dStep = 2.0 * std::numbers::pi * m_dFrequency / m_dSampleRate;
    m_dStepRe = std::cos(dStep);
    m_dStepIm = std::sin(dStep);
}

void SineSource::Renormalise()
{
    // Each multiplication changes the length by a rounding error or so; over
    // kRenormalise samples that stays far below 1e-12.
    const double dScale = 1.0 / std::sqrt(m_dRe * m_dRe + m_dIm * m_dIm);
    m_dRe *= dScale;
    m_dIm *= dScale;
    m_nSinceNormal = 0;
}

void SineSource::FillUnit(double* pOut, size_t nSamples)
{
    while (nSamples > 0) {
        const size_t n = std::min(nSamples, kRenormalise - m_nSinceNormal);
        double re = m_dRe, im = m_dIm;
        for (size_t i = 0; i < n; ++i) {
            pOut[i] = im;
            const double r = re * m_dStepRe - im * m_dStepIm;
            im = re * m_dStepIm + im * m_dStepRe;
            re = r;
        }
        m_dRe = re;
        m_dIm = im;
        m_nSinceNormal += n;
        if (m_nSinceNormal == kRenormalise)
            Renormalise();
        pOut += n;
        nSamples -= n;
    }
}

void SineSource::FillStereo16(int16_t* pFrames, size_t nFrames)
{
    // In pieces of a few hundred samples: the unit sine first, then level,
    // dither and rounding, so that the phasor's chain of multiplications is
    // not held up by the rest.
    constexpr size_t kPiece = 256;
    double unit[kPiece];
    for (size_t at = 0; at < nFrames; at += kPiece) {
        const size_t n = std::min(kPiece, nFrames - at);
        FillUnit(unit, n);
        int16_t* pOut = pFrames + 2 * at;
        for (size_t i = 0; i < n; ++i) {
            const double v = std::clamp(m_dAmplitude * unit[i] + m_dither.Next(), -32768.0, 32767.0);
            // Rounding half up by truncation of a positive number: exact in
            // this range, and cheaper than lround.
            const auto s = static_cast<int16_t>(static_cast<int>(v + 32768.5) - 32768);
            pOut[2 * i] = s;
            pOut[2 * i + 1] = s;
        }
    }
}
