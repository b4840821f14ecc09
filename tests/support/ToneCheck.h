// SPDX-License-Identifier: GPL-3.0-or-later
// Making a test tone and finding it again in captured audio: tests that play
// through a sound device and read back what the device received use these to
// check frequency, channel and level. Samples are interleaved 16-bit stereo.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The format of the tones: 16-bit stereo PCM at the given rate.
WAVEFORMATEX ToneFormat(DWORD rate);

// frames of stereo sine: leftHz on the left, rightHz on the right, both with
// the given peak amplitude; firstFrame continues an earlier piece seamlessly.
std::vector<int16_t> MakeStereoTone(double leftHz, double rightHz, unsigned rate, size_t frames, double amplitude,
                                    size_t firstFrame = 0);

// Peak amplitude of the component at hz in one channel (0 left, 1 right), by
// the Goertzel algorithm over a Hann window.
double ToneAmplitude(const int16_t* samples, size_t frames, int channel, double hz, unsigned rate);

// Sign changes in one channel; a clean sine of f Hz over t seconds has about
// 2 f t of them.
size_t ZeroCrossings(const int16_t* samples, size_t frames, int channel);

// Largest absolute sample in one channel.
int PeakLevel(const int16_t* samples, size_t frames, int channel);
