// SPDX-License-Identifier: GPL-3.0-or-later
// The sample formats the waveform-audio services and their back ends take,
// read from a format record once, so that every back end agrees on them.
// Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class WaveSampleKind { S16, S24, F32 };

struct WaveStreamFormat {
    WaveSampleKind kind = WaveSampleKind::S16;
    WORD channels = 2;
    DWORD rate = 48000;
    WORD bytesPerSample = 2; // 2, 3 or 4
    WORD BlockAlign() const { return static_cast<WORD>(channels * bytesPerSample); }
};

// The format records the services take: 16-bit PCM (the plain record),
// 24-bit PCM in three bytes and 32-bit float (the extensible record, or the
// plain record with WAVE_FORMAT_PCM and 24 bits or WAVE_FORMAT_IEEE_FLOAT and
// 32 bits), with one or two channels, 1000 to 192000 Hz, and a block size that
// agrees with them. Nothing for anything else. A record tagged
// WAVE_FORMAT_EXTENSIBLE must say cbSize 22 or more and is then read as the
// whole extensible record.
std::optional<WaveStreamFormat> DecodeWaveFormat(const WAVEFORMATEX& fmt);
// The WAVE_SAMPLES_ bit of a kind.
DWORD WaveSamplesBit(WaveSampleKind kind);
// The standard rates a device may offer, rising: 8000 to 192000.
const std::vector<DWORD>& WaveStandardRates();
// Copies a UTF-8 name into a capability record's fixed field, cut at a
// character boundary.
void CopyDeviceName(CHAR* dest, size_t size, const std::string& name);
