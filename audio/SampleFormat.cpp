// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Describes the three sample formats and converts samples between device bytes and the scale of
// 16-bit steps. BytesPerSample is the base for SampleBits and for the frame and byte-rate fields
// of MakeWaveFormat, so these sizes agree with each other. DecodeSamples and EncodeSample apply
// the same scaling in opposite directions, and both pack a 24-bit sample in three bytes, low byte
// first. No function keeps state between calls.
const char* SampleFormatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::S16:
        return "s16";
    case SampleFormat::S24:
        return "s24";
    case SampleFormat::F32:
        return "f32";
    }
    return "s16";
}

// Compares with what SampleFormatName returns, so the two directions cannot drift apart. The match
// is exact and case-sensitive: "S24" gives nullopt.
std::optional<SampleFormat> SampleFormatFromName(std::string_view name)
{
    for (SampleFormat f : {SampleFormat::S16, SampleFormat::S24, SampleFormat::F32})
        if (name == SampleFormatName(f))
            return f;
    return std::nullopt;
}

const char* SampleFormatLabel(SampleFormat format)
{
    switch (format) {
    case SampleFormat::S16:
        return "16 bit";
    case SampleFormat::S24:
        return "24 bit";
    case SampleFormat::F32:
        return "32-bit float";
    }
    return "16 bit";
}

size_t BytesPerSample(SampleFormat format)
{
    return format == SampleFormat::S16 ? 2 : format == SampleFormat::S24 ? 3 : 4;
}

DWORD SampleFormatBit(SampleFormat format)
{
    return format == SampleFormat::S16   ? WAVE_SAMPLES_S16
           : format == SampleFormat::S24 ? WAVE_SAMPLES_S24
                                         : WAVE_SAMPLES_F32;
}

double StepIn16BitSteps(SampleFormat format)
{
    return format == SampleFormat::S16 ? 1.0 : format == SampleFormat::S24 ? 1.0 / 256.0 : 0.0;
}

// Stereo S24 at 48000 Hz gives 24 bits, 6-byte frames and 288000 bytes a second. S16 returns early
// with cbSize still 0, so it announces no extension.
WAVEFORMATEXTENSIBLE MakeWaveFormat(SampleFormat format, DWORD rate, WORD channels)
{
    WAVEFORMATEXTENSIBLE ext{};
    WAVEFORMATEX& f = ext.Format;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = static_cast<WORD>(8 * BytesPerSample(format));
    f.nBlockAlign = static_cast<WORD>(channels * BytesPerSample(format));
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    if (format == SampleFormat::S16) {
        f.wFormatTag = WAVE_FORMAT_PCM;
        return ext;
    }
    f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    ext.Samples.wValidBitsPerSample = f.wBitsPerSample;
    ext.dwChannelMask = channels == 2 ? SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT : SPEAKER_FRONT_LEFT;
    ext.SubFormat = format == SampleFormat::F32 ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    return ext;
}

void DecodeSamples(const void* pBytes, SampleFormat format, size_t nSamples, float* pOut)
{
    const auto* p = static_cast<const unsigned char*>(pBytes);
    switch (format) {
    case SampleFormat::S16:
        for (size_t i = 0; i < nSamples; ++i, p += 2) {
            int16_t s;
            std::memcpy(&s, p, 2);
            pOut[i] = s;
        }
        break;
    case SampleFormat::S24:
        for (size_t i = 0; i < nSamples; ++i, p += 3) {
            const uint32_t u = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
            // The left shift puts bit 23 in the sign bit and the signed shift back copies it down:
            // bytes FF FF FF become -1, hence -1/256 of a 16-bit step.
            pOut[i] = static_cast<float>(static_cast<int32_t>(u << 8) >> 8) * (1.0f / 256.0f);
        }
        break;
    case SampleFormat::F32:
        for (size_t i = 0; i < nSamples; ++i, p += 4) {
            float s;
            std::memcpy(&s, p, 4);
            pOut[i] = s * 32768.0f;
        }
        break;
    }
}

void EncodeSample(double steps16, SampleFormat format, void* pBytes)
{
    auto* p = static_cast<unsigned char*>(pBytes);
    switch (format) {
    case SampleFormat::S16: {
        const auto s = static_cast<int16_t>(std::clamp(std::lround(steps16), -32768L, 32767L));
        std::memcpy(p, &s, 2);
        break;
    }
    case SampleFormat::S24: {
        // Clips after rounding: 32767.999 rounds to 8388608 and is held at 8388607, where its low
        // three bytes would otherwise read back as the most negative code.
        const long v = std::clamp(std::lround(steps16 * 256.0), -8388608L, 8388607L);
        const auto u = static_cast<uint32_t>(v);
        p[0] = static_cast<unsigned char>(u & 0xFF);
        p[1] = static_cast<unsigned char>((u >> 8) & 0xFF);
        p[2] = static_cast<unsigned char>((u >> 16) & 0xFF);
        break;
    }
    case SampleFormat::F32: {
        const auto s = static_cast<float>(std::clamp(steps16 / 32768.0, -1.0, 1.0));
        std::memcpy(p, &s, 4);
        break;
    }
    }
}

int SampleBits(SampleFormat format)
{
    return static_cast<int>(BytesPerSample(format) * 8);
}

int StreamBufferFrames(int nRate)
{
    // The division rounds up: 44100 gives 1 and 2048 frames, 88200 and 96000 give 2 and 4096. The
    // max keeps one full buffer for a rate of 0.
    return 2048 * std::max(1, (nRate + 47999) / 48000);
}
