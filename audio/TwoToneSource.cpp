// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/TwoToneSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TwoToneSource::TwoToneSource(double sampleRate, double f1Hz, double f2Hz, double ratio, double levelDbfs)
    : m_tone1(sampleRate), m_tone2(sampleRate)
{
    m_tone1.SetFrequency(f1Hz);
    m_tone2.SetFrequency(f2Hz);
    // std::min(0.0, NaN) returns 0.0, which would play at full scale, so NaN is caught first and
    // gives silence.
    const double peak = std::isnan(levelDbfs) ? 0.0 : std::pow(10.0, std::min(0.0, levelDbfs) / 20.0);
    // A zero, negative, infinite or NaN ratio falls back to two equal tones.
    const double r = ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
    // From A1 = r * A2 and A1 + A2 = peak: at -6 dBFS and ratio 4, peak is 0.501, A2 0.100 and A1
    // 0.401.
    m_dAmplitude2 = peak / (1.0 + r);
    m_dAmplitude1 = peak - m_dAmplitude2;
}

void TwoToneSource::FillUnit(double* pOut, size_t nSamples)
{
    constexpr size_t kPiece = 256;
    double second[kPiece];
    for (size_t at = 0; at < nSamples; at += kPiece) {
        const size_t n = std::min(kPiece, nSamples - at);
        // The first tone is written to the caller's buffer and scaled in place below, so only the
        // second needs scratch space.
        m_tone1.FillUnit(pOut + at, n);
        m_tone2.FillUnit(second, n);
        for (size_t i = 0; i < n; ++i)
            pOut[at + i] = m_dAmplitude1 * pOut[at + i] + m_dAmplitude2 * second[i];
    }
}

void TwoToneSource::FillStereo(void* pFrames, size_t nFrames, SampleFormat format)
{
    // In 16-bit steps, the format's own scale: the largest 16-bit code for
    // 16 bits (as the test tone), 24-bit full scale / 256, float 1.0.
    const double fullScale =
        format == SampleFormat::S16 ? 32767.0 : (format == SampleFormat::S24 ? 8388607.0 / 256.0 : 32768.0);
    const double ditherStep = StepIn16BitSteps(format);
    const size_t bytes = BytesPerSample(format);
    constexpr size_t kPiece = 256;
    double sum[kPiece];
    auto* pOut = static_cast<unsigned char*>(pFrames);
    for (size_t at = 0; at < nFrames; at += kPiece) {
        const size_t n = std::min(kPiece, nFrames - at);
        FillUnit(sum, n);
        // One dither draw serves both channels of a frame; a step of 0 draws none and leaves the
        // sequence where it was.
        for (size_t i = 0; i < n; ++i) {
            // EncodeSample rounds to the format's step and clips.
            const double v = fullScale * sum[i] + (ditherStep > 0 ? ditherStep * m_dither.Next() : 0.0);
            EncodeSample(v, format, pOut);
            // The right channel copies the encoded bytes, so it matches the left bit for bit,
            // dither included.
            std::memcpy(pOut + bytes, pOut, bytes);
            pOut += 2 * bytes;
        }
    }
}
