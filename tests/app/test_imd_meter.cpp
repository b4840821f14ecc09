// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation window's engine without the window: what it skips
// after the start, which channel it measures, how it follows a change of
// the circuit, and the settings it refuses at a rate.
#include "app/instruments/ImdMeter.h"
#include "audio/TwoToneSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Stereo frames in 16-bit steps: the two tones through y = x + a x^2 on the
// measured channel, junk (a full-scale square) on the other.
std::vector<float> Frames(TwoToneSource& tones, size_t nFrames, int channel, double a)
{
    std::vector<double> x(nFrames);
    tones.FillUnit(x.data(), nFrames);
    std::vector<float> frames(2 * nFrames);
    for (size_t i = 0; i < nFrames; ++i) {
        frames[2 * i + static_cast<size_t>(channel)] = static_cast<float>(32768 * (x[i] + a * x[i] * x[i]));
        frames[2 * i + static_cast<size_t>(1 - channel)] = (i / 40) % 2 ? 32767.0f : -32768.0f;
    }
    return frames;
}

// Feeds frames in buffers of an odd length; the windows analysed on the way.
int Feed(CImdMeter& meter, const std::vector<float>& frames)
{
    int analysed = 0;
    for (size_t at = 0; at < frames.size() / 2; at += 1999) {
        const size_t n = std::min<size_t>(1999, frames.size() / 2 - at);
        analysed += meter.Add(frames.data() + 2 * at, n) ? 1 : 0;
    }
    return analysed;
}

TEST(ImdMeter, SkipsTheSettlingMeasuresItsChannelAndFollowsAChange)
{
    const ImdSettings s = ImdSettings::For(ImdStandard::Smpte);
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        CImdMeter meter;
        ASSERT_EQ(meter.Start(s, 48000, channel), ImdStatus::Ok);
        TwoToneSource tones(48000, s.f1Hz, s.f2Hz, s.ratio, -6);
        // What the input held before the tones: junk on both channels,
        // which the settling skips.
        std::vector<float> before(2 * 24000, 30000.0f);
        for (size_t i = 0; i < before.size(); i += 7)
            before[i] = -30000.0f;
        EXPECT_EQ(Feed(meter, before), 0);
        const size_t window = static_cast<size_t>(ToneAnalyzer::WindowFor(48000));
        EXPECT_EQ(Feed(meter, Frames(tones, window - 1, channel, 0.01)), 0);
        EXPECT_EQ(Feed(meter, Frames(tones, 1, channel, 0.01)), 1);
        ASSERT_EQ(meter.Report().status, ImdStatus::Ok);
        // f2 -+ f1 of a x^2 is a A1 relative to A2: A1 is 0.4.
        EXPECT_NEAR(meter.Report().products[0].db, 20 * std::log10(0.01 * 0.4), 0.05);
        // Ten times the distortion: after kAveraged windows it reads alone.
        Feed(meter, Frames(tones, CImdMeter::kAveraged * window, channel, 0.1));
        EXPECT_EQ(meter.Windows(), 1 + CImdMeter::kAveraged);
        EXPECT_NEAR(meter.Report().products[0].db, 20 * std::log10(0.1 * 0.4), 0.05);
    }
}

TEST(ImdMeter, RefusesWhatTheRateCannotHoldAndStopsClean)
{
    CImdMeter meter;
    EXPECT_EQ(meter.Start(ImdSettings::For(ImdStandard::Ccif), 32000, 0), ImdStatus::ToneOutOfBand);
    EXPECT_FALSE(meter.Running());
    EXPECT_EQ(meter.Start({ImdStandard::Smpte, 2500, 7000, 4}, 48000, 0), ImdStatus::ProductOutOfBand);
    EXPECT_FALSE(meter.Running());
    ASSERT_EQ(meter.Start(ImdSettings::For(ImdStandard::Ccif), 44100, 0), ImdStatus::Ok);
    EXPECT_TRUE(meter.Running());
    const std::vector<float> frames(2 * 200000, 0.0f);
    EXPECT_GT(Feed(meter, frames), 0);
    EXPECT_EQ(meter.Report().status, ImdStatus::NoSignal);
    meter.Stop();
    EXPECT_FALSE(meter.Running());
    EXPECT_EQ(meter.Windows(), 0);
    EXPECT_FALSE(meter.Add(frames.data(), 100000));
}

} // namespace
