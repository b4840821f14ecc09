// SPDX-License-Identifier: GPL-3.0-or-later
// The format records the waveform-audio services take, as a table: the plain
// and extensible records of 16-bit, 24-bit and float samples, and those
// refused.
#include "platform/waveaudio/WaveFormat.h"

#include <gtest/gtest.h>

namespace {

// Builds format records from a handful of fields, runs each through DecodeWaveFormat, and checks
// that it is either read into the expected stream format or refused with an empty optional. Record
// makes the extensible structure for plain tags too, so one table type holds both sorts, and it
// fills the extension only when a sub-format is given. The decoder is handed the embedded Format
// member, behind which the extension lies in the same object.
WAVEFORMATEXTENSIBLE Record(WORD tag, WORD channels, DWORD rate, WORD bits, WORD block, const GUID* sub = nullptr,
                            WORD valid = 0)
{
    WAVEFORMATEXTENSIBLE r{};
    r.Format.wFormatTag = tag;
    r.Format.nChannels = channels;
    r.Format.nSamplesPerSec = rate;
    r.Format.wBitsPerSample = bits;
    r.Format.nBlockAlign = block;
    // The byte rate is derived, so the rows cannot contradict themselves here: 48000 frames of 4
    // bytes give 192000.
    r.Format.nAvgBytesPerSec = rate * block;
    // The 22 bytes are what the extension adds: 2 for the valid bits, 4 for the channel mask and
    // 16 for the GUID. Without a sub-format cbSize stays 0 and `valid` is ignored, which is how
    // the "extensible too short" row is made.
    if (sub != nullptr) {
        r.Format.cbSize = 22;
        r.SubFormat = *sub;
        r.Samples.wValidBitsPerSample = valid;
    }
    return r;
}

TEST(WaveFormat, RecordsOfEachKindAreReadAndTheRestRefused)
{
    const GUID& pcm = KSDATAFORMAT_SUBTYPE_PCM;
    const GUID& flt = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    struct Case {
        const char* name;
        WAVEFORMATEXTENSIBLE record;
        bool taken;
        // These defaults fill the refused rows, where they are not compared.
        WaveSampleKind kind = WaveSampleKind::S16;
        WORD bytesPerSample = 2;
    };
    const Case cases[] = {
        {"16-bit stereo", Record(WAVE_FORMAT_PCM, 2, 48000, 16, 4), true, WaveSampleKind::S16, 2},
        {"16-bit mono at 8000", Record(WAVE_FORMAT_PCM, 1, 8000, 16, 2), true, WaveSampleKind::S16, 2},
        {"24-bit extensible", Record(WAVE_FORMAT_EXTENSIBLE, 2, 96000, 24, 6, &pcm, 24), true, WaveSampleKind::S24, 3},
        {"24-bit plain", Record(WAVE_FORMAT_PCM, 2, 96000, 24, 6), true, WaveSampleKind::S24, 3},
        {"float plain", Record(WAVE_FORMAT_IEEE_FLOAT, 2, 192000, 32, 8), true, WaveSampleKind::F32, 4},
        {"float extensible", Record(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32, 8, &flt, 32), true, WaveSampleKind::F32, 4},
        {"extensible without valid bits", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 16, 4, &pcm, 0), true,
         WaveSampleKind::S16, 2},

        {"20 valid bits in 24", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 24, 6, &pcm, 20), true, WaveSampleKind::S24,
         3},
        {"24 bits padded to 32", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 32, 8, &pcm, 24), false},
        {"more valid bits than held", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 16, 4, &pcm, 24), false},
        {"32-bit integers", Record(WAVE_FORMAT_PCM, 2, 48000, 32, 8), false},
        {"8-bit", Record(WAVE_FORMAT_PCM, 2, 48000, 8, 2), false},
        {"64-bit float", Record(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 64, 16), false},
        {"three channels", Record(WAVE_FORMAT_PCM, 3, 48000, 16, 6), false},
        {"a block that disagrees", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 24, 8, &pcm, 24), false},
        {"rate above 192000", Record(WAVE_FORMAT_PCM, 2, 192001, 16, 4), false},
        {"rate below 1000", Record(WAVE_FORMAT_PCM, 2, 999, 16, 4), false},
        {"extensible too short", Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 16, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveStreamFormat> f = DecodeWaveFormat(c.record.Format);
        // An assertion, so a record wrongly refused ends the test before `f` is dereferenced.
        ASSERT_EQ(f.has_value(), c.taken);
        if (!f)
            continue;
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->bytesPerSample, c.bytesPerSample);
        EXPECT_EQ(f->channels, c.record.Format.nChannels);
        EXPECT_EQ(f->rate, c.record.Format.nSamplesPerSec);
        EXPECT_EQ(f->BlockAlign(), c.record.Format.nBlockAlign);
    }
    // A sub-format that is neither PCM nor float.
    WAVEFORMATEXTENSIBLE other = Record(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 16, 4, &pcm, 16);
    // Record copied the GUID, so this leaves the shared PCM constant alone. Only the first field
    // differs from PCM, so the decoder has to look at it.
    other.SubFormat.Data1 = 0x92; // a compressed kind
    EXPECT_FALSE(DecodeWaveFormat(other.Format).has_value());
}

} // namespace
