// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/TwoToneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Checks a generator of two summed sine tones against values worked out independently. The first
// test holds its unit-scale output to the exact phase over ten seconds; the second takes that
// output as the reference for 16-bit and float stereo frames. Filling moves a source along its
// tones, so each output compared in the second test comes from a fresh source with the same
// arguments.
constexpr double kTwoPi = 6.283185307179586;

TEST(TwoToneSource, SumPeaksAtTheLevelWithTheTonesInTheirRatio)
{
    struct Case {
        double f1, f2, ratio, level;
    };
    const Case cases[] = {{60, 7000, 4, -6}, {19000, 20000, 1, 0}, {250, 8000, 10, -20}, {1000, 1500, 0.5, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << "/" << c.f2 << " " << c.ratio << ":1 " << c.level << " dBFS");
        TwoToneSource source(48000, c.f1, c.f2, c.ratio, c.level);
        // The level is the peak of the sum, not of either tone: -6 dB gives about 0.501, which a
        // 4:1 ratio splits into 0.401 and 0.100.
        const double peak = std::pow(10.0, c.level / 20.0);
        EXPECT_NEAR(source.Amplitude1() + source.Amplitude2(), peak, 1e-12);
        EXPECT_NEAR(source.Amplitude1() / source.Amplitude2(), c.ratio, 1e-12);
        // Ten seconds, in pieces of odd lengths: the sum against the two
        // sines of the exact phase, never above the level's peak (the
        // samples need not fall on the sum's own peaks).
        std::vector<double> samples(480000);
        // The phase has to carry over from call to call: 480000 samples make 388 pieces of 1237
        // and a last one of 44.
        for (size_t at = 0; at < samples.size();) {
            const size_t n = std::min<size_t>(1237, samples.size() - at);
            source.FillUnit(samples.data() + at, n);
            at += n;
        }
        double worst = 0, largest = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Whole cycles are dropped before the sine is taken, which keeps its argument small.
            // At 20000 Hz the last sample lies almost 200000 cycles in.
            const double c1 = c.f1 * static_cast<double>(i) / 48000, c2 = c.f2 * static_cast<double>(i) / 48000;
            const double exact = source.Amplitude1() * std::sin(kTwoPi * (c1 - std::floor(c1))) +
                                 source.Amplitude2() * std::sin(kTwoPi * (c2 - std::floor(c2)));
            worst = std::max(worst, std::fabs(samples[i] - exact));
            largest = std::max(largest, std::fabs(samples[i]));
        }
        EXPECT_LT(worst, 1e-9);
        EXPECT_LE(largest, peak + 1e-12);
    }
}

TEST(TwoToneSource, FramesAreTheSumDitheredOnBothChannels)
{
    TwoToneSource unit(48000, 60, 7000, 4, -6);
    std::vector<double> sum(4096);
    unit.FillUnit(sum.data(), sum.size());

    TwoToneSource s16(48000, 60, 7000, 4, -6);
    std::vector<int16_t> frames(2 * sum.size());
    s16.FillStereo(frames.data(), sum.size(), SampleFormat::S16);
    double error = 0, errorSquares = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        ASSERT_EQ(frames[2 * i], frames[2 * i + 1]);
        const double e = frames[2 * i] - 32767.0 * sum[i];
        ASSERT_LE(std::fabs(e), 1.5); // one step of dither and half a step of rounding
        error += e;
        errorSquares += e * e;
    }
    // Triangular dither of one step: no bias, 0.5 step RMS.
    const double n = static_cast<double>(sum.size());
    // Dither reaching one step either way has a variance of 1/6 and rounding adds 1/12; the root
    // of their sum, 1/4, is 0.5.
    EXPECT_NEAR(error / n, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(errorSquares / n), 0.5, 0.05);

    TwoToneSource f32(48000, 60, 7000, 4, -6);
    std::vector<float> floats(2 * sum.size());
    f32.FillStereo(floats.data(), sum.size(), SampleFormat::F32);
    for (size_t i = 0; i < sum.size(); ++i) {
        // Float frames get no dither, so they must equal the narrowed sum exactly.
        ASSERT_EQ(floats[2 * i], static_cast<float>(sum[i]));
        ASSERT_EQ(floats[2 * i + 1], floats[2 * i]);
    }
}

} // namespace
