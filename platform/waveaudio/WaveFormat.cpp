// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/WaveFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Reduces a format record to the few facts a stream needs, and refuses what the services do not
// take. DecodeWaveFormat picks the tag from the plain or the extensible record, has KindOf match
// it with the sample size, and then checks channels, rate and block size. A caller gets a complete
// format or none, and can hand its kind to WaveSamplesBit to test it against a device's mask.
std::optional<WaveSampleKind> KindOf(WORD tag, WORD bits)
{
    if (tag == WAVE_FORMAT_PCM && bits == 16)
        return WaveSampleKind::S16;
    if (tag == WAVE_FORMAT_PCM && bits == 24)
        return WaveSampleKind::S24;
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32)
        return WaveSampleKind::F32;
    return std::nullopt;
}

} // namespace

std::optional<WaveStreamFormat> DecodeWaveFormat(const WAVEFORMATEX& fmt)
{
    std::optional<WaveSampleKind> kind;
    if (fmt.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // Must come before the cast below, which reads beyond the plain record.
        if (fmt.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
            return std::nullopt;
        const auto& ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(fmt);
        const WORD valid = ext.Samples.wValidBitsPerSample;
        // Fewer valid bits than the container holds (20 in 24) read as the
        // container's samples, whose low bits are then zero.
        if (valid > fmt.wBitsPerSample)
            return std::nullopt;
        // Any other subtype leaves kind empty and is refused below.
        if (ext.SubFormat == KSDATAFORMAT_SUBTYPE_PCM)
            kind = KindOf(WAVE_FORMAT_PCM, fmt.wBitsPerSample);
        else if (ext.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
            kind = KindOf(WAVE_FORMAT_IEEE_FLOAT, fmt.wBitsPerSample);
    } else {
        kind = KindOf(fmt.wFormatTag, fmt.wBitsPerSample);
    }
    if (!kind || (fmt.nChannels != 1 && fmt.nChannels != 2) || fmt.nSamplesPerSec < 1000 || fmt.nSamplesPerSec > 192000)
        return std::nullopt;
    WaveStreamFormat f;
    f.kind = *kind;
    f.channels = fmt.nChannels;
    f.rate = fmt.nSamplesPerSec;
    f.bytesPerSample = static_cast<WORD>(fmt.wBitsPerSample / 8);
    // 24-bit stereo must say 2 * 3 = 6 bytes; a record that says 8 is refused.
    if (fmt.nBlockAlign != f.BlockAlign())
        return std::nullopt;
    return f;
}

DWORD WaveSamplesBit(WaveSampleKind kind)
{
    switch (kind) {
    case WaveSampleKind::S16:
        return WAVE_SAMPLES_S16;
    case WaveSampleKind::S24:
        return WAVE_SAMPLES_S24;
    case WaveSampleKind::F32:
        return WAVE_SAMPLES_F32;
    }
    // Reached only by a value outside the enum; 0 matches no bit of a mask.
    return 0;
}

const std::vector<DWORD>& WaveStandardRates()
{
    static const std::vector<DWORD> rates = {8000,  11025, 16000, 22050,  32000, 44100,
                                             48000, 88200, 96000, 176400, 192000};
    return rates;
}

void CopyDeviceName(CHAR* dest, size_t size, const std::string& name)
{
    // size must be at least 1, as one byte is kept for the terminator. For a field of 5 and the
    // bytes a b c C3 A9, n starts at 4, finds A9 to be a continuation byte and backs up to 3,
    // leaving "abc".
    size_t n = std::min(name.size(), size - 1);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n; // name[n] continues a character that would be cut
    std::memcpy(dest, name.data(), n);
    dest[n] = '\0';
}
