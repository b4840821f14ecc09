// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SineSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

SineSource::SineSource(double dSampleRate) : m_dSampleRate(dSampleRate > 0 ? dSampleRate : 48000.0)
{
    UpdateStep();
}

void SineSource::SetFrequency(double dHz)
{
    // A frequency that is no number would make every sample one; the tone
    // keeps the last good one.
    if (dHz == m_dFrequency || !std::isfinite(dHz))
        return;
    Resync();
    m_dFrequency = dHz;
    UpdateStep();
}

void SineSource::SetLevel(double dDbfs)
{
    // -inf dBFS is silence; NaN keeps the last level.
    if (dDbfs == m_dLevelDbfs || std::isnan(dDbfs))
        return;
    m_dLevelDbfs = dDbfs;
    // A full-scale sine peaks at 32767, the largest sample there is.
    m_dAmplitude = 32767.0 * std::pow(10.0, std::min(0.0, dDbfs) / 20.0);
}

void SineSource::SetSampleRate(double dSampleRate)
{
    if (!(dSampleRate > 0) || !std::isfinite(dSampleRate) || dSampleRate == m_dSampleRate)
        return;
    Resync();
    m_dSampleRate = dSampleRate;
    UpdateStep();
}

void SineSource::Restart()
{
    m_phase = 0;
    m_dRe = 1.0;
    m_dIm = 0.0;
    m_nSinceSync = 0;
    m_dither.Restart();
}

void SineSource::UpdateStep()
{
    m_step = 2.0L * std::numbers::pi_v<long double> * m_dFrequency / m_dSampleRate;
    m_dStepRe = static_cast<double>(std::cos(m_step));
    m_dStepIm = static_cast<double>(std::sin(m_step));
}

void SineSource::Resync()
{
    // The phase reached, from the last one set afresh and the samples since,
    // kept within one turn; the phasor then starts from it exactly.
    const long double turn = 2.0L * std::numbers::pi_v<long double>;
    m_phase = std::fmod(m_phase + m_step * static_cast<long double>(m_nSinceSync), turn);
    m_dRe = static_cast<double>(std::cos(m_phase));
    m_dIm = static_cast<double>(std::sin(m_phase));
    m_nSinceSync = 0;
}

void SineSource::FillUnit(double* pOut, size_t nSamples)
{
    while (nSamples > 0) {
        const size_t n = std::min(nSamples, kResync - m_nSinceSync);
        double re = m_dRe, im = m_dIm;
        for (size_t i = 0; i < n; ++i) {
            pOut[i] = im;
            const double r = re * m_dStepRe - im * m_dStepIm;
            im = re * m_dStepIm + im * m_dStepRe;
            re = r;
        }
        m_dRe = re;
        m_dIm = im;
        m_nSinceSync += n;
        if (m_nSinceSync == kResync)
            Resync();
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

void SineSource::FillStereo(void* pFrames, size_t nFrames, SampleFormat format)
{
    if (format == SampleFormat::S16) {
        FillStereo16(static_cast<int16_t*>(pFrames), nFrames);
        return;
    }
    // The amplitude and the dither in 16-bit steps, the format's own scale.
    const double fullScale = format == SampleFormat::S24 ? 8388607.0 / 256.0 : 32768.0;
    const double amplitude = m_dAmplitude / 32767.0 * fullScale;
    const double ditherStep = StepIn16BitSteps(format);
    const size_t bytes = BytesPerSample(format);
    constexpr size_t kPiece = 256;
    double unit[kPiece];
    auto* pOut = static_cast<unsigned char*>(pFrames);
    for (size_t at = 0; at < nFrames; at += kPiece) {
        const size_t n = std::min(kPiece, nFrames - at);
        FillUnit(unit, n);
        for (size_t i = 0; i < n; ++i) {
            const double v = amplitude * unit[i] + (ditherStep > 0 ? ditherStep * m_dither.Next() : 0.0);
            EncodeSample(v, format, pOut);
            std::memcpy(pOut + bytes, pOut, bytes);
            pOut += 2 * bytes;
        }
    }
}
