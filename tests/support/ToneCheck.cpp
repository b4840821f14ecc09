// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ToneCheck.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

// Synthesises stereo sine tones and measures them with functions that keep no state between calls,
// all taking the sample of frame i in a channel from index 2 * i + channel. Lengths count frames,
// so a buffer holds twice as many samples.
WAVEFORMATEX ToneFormat(DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = rate * 4;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    f.cbSize = 18;
    return f;
}

std::vector<int16_t> MakeStereoTone(double leftHz, double rightHz, unsigned rate, size_t frames, double amplitude,
                                    size_t firstFrame)
{
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Time runs from the absolute frame, so the phase carries over: at 48000 Hz, firstFrame
        // 48000 starts at t = 1.
        const double t = static_cast<double>(firstFrame + i) / rate;
        out[2 * i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * leftHz * t)));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * rightHz * t)));
    }
    return out;
}

double ToneAmplitude(const int16_t* samples, size_t frames, int channel, double hz, unsigned rate)
{
    // A single frame would make the window below divide by zero.
    if (frames < 2)
        return 0;
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (frames - 1));
        windowSum += window;
        const double s0 = samples[2 * i + channel] * window + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude from the last two filter states; rounding can leave it just below zero,
    // hence the clamp.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A yields about A * windowSum / 2: magnitude 250000 with windowSum 500
    // gives 1000.
    return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

size_t ZeroCrossings(const int16_t* samples, size_t frames, int channel)
{
    size_t count = 0;
    // Zero counts as positive, so 5, 0, -3 is one crossing and silence has none.
    bool positive = frames > 0 && samples[channel] >= 0;
    for (size_t i = 1; i < frames; ++i) {
        const bool p = samples[2 * i + channel] >= 0;
        if (p != positive)
            ++count;
        positive = p;
    }
    return count;
}

int PeakLevel(const int16_t* samples, size_t frames, int channel)
{
    // Samples are widened to int before abs, so -32768 gives 32768.
    int peak = 0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[2 * i + channel])));
    return peak;
}
