// SPDX-License-Identifier: GPL-3.0-or-later
// The sample resolutions the instruments capture and play beside the 16-bit
// modes of the main window: 16-bit and 24-bit PCM and 32-bit float, with the
// format record that opens a device in each and the conversions between a
// device's bytes and the instruments' samples. The command line's loop
// (PlayCaptureLoop) and the test tone (SineSource) use them.
//
// The instruments' samples are floats in steps of 16 bits (full scale
// +-32768), as the 16-bit path has always had them: a 24-bit sample is its
// value / 256 and a float one its value * 32768, both exact in a float, so
// nothing of either resolution is lost on the way.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class SampleFormat { S16, S24, F32 };

// "s16", "s24", "f32" (what the command line takes) and back.
const char* SampleFormatName(SampleFormat format);
std::optional<SampleFormat> SampleFormatFromName(std::string_view name);
// "16 bit", "24 bit", "32-bit float", for messages.
const char* SampleFormatLabel(SampleFormat format);
size_t BytesPerSample(SampleFormat format);
// 16, 24, or 32 for float: what a WAV file of the resolution holds.
int SampleBits(SampleFormat format);
// Frames in a buffer of the instruments' streams at nRate Hz: 2048 up to
// 48000 Hz, and as many more above as keep a buffer as long (42.7 ms).
int StreamBufferFrames(int nRate);
// The WAVE_SAMPLES_ bit of the format.
DWORD SampleFormatBit(SampleFormat format);
// The size of one step of the format, in 16-bit steps: 1, 1/256, and for
// float 0 (no rounding).
double StepIn16BitSteps(SampleFormat format);

// The record that opens a device in the format (extensible for 24 bits and
// float, the plain one for 16 bits; the plain one is its first member).
WAVEFORMATEXTENSIBLE MakeWaveFormat(SampleFormat format, DWORD rate, WORD channels);

// nSamples samples of the format at pBytes, in 16-bit steps.
void DecodeSamples(const void* pBytes, SampleFormat format, size_t nSamples, float* pOut);
// A value in 16-bit steps, already rounded to the format's steps, as the
// format's bytes at pBytes (clipped to full scale; float clipped to +-1).
void EncodeSample(double steps16, SampleFormat format, void* pBytes);
