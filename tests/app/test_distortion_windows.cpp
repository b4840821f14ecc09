// SPDX-License-Identifier: GPL-3.0-or-later
// What --measure-distortion does with a captured stretch: where its windows
// lie, how their figures combine, how a gap is found while capturing
// (DropoutDetector) and how the windows keep clear of what broke into the
// tone once it is captured (DistortionRun::Measure).
#include "analysis/DropoutDetector.h"
#include "analysis/ResidualBursts.h"
#include "app/cli/DistortionRun.h"
#include "app/cli/PlayCaptureLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(DistortionRunWindows, WindowsCoverTheStretchEvenlyOverlappingByHalfOrMore)
{
    const size_t w = 65536;
    for (size_t n : {w, w + 1, size_t{96000}, 3 * w, size_t{10} * 48000 + 7}) {
        SCOPED_TRACE(n);
        const std::vector<size_t> starts = DistortionRun::WindowStarts(n, w);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0u);
        EXPECT_EQ(starts.back() + w, n);
        for (size_t k = 1; k < starts.size(); ++k) {
            EXPECT_GT(starts[k], starts[k - 1]);
            EXPECT_LE(starts[k] - starts[k - 1], w / 2);
        }
    }
    // Fewer samples than one window still give it.
    EXPECT_EQ(DistortionRun::WindowStarts(1000, w), std::vector<size_t>{0});
}

TEST(DropoutDetector, AGapInTheToneIsFoundButNotAZeroCrossingOrACrossoverDeadBand)
{
    struct Case {
        const char* name;
        double frequencyHz;
        double peak;      // 16-bit steps
        double deadBand;  // fraction of the peak cut out around zero
        size_t gapFrames; // zeros from frame 50000 on
        bool found;
    };
    const Case cases[] = {
        {"intact 1 kHz", 1000, 16000, 0, 0, false},
        {"1 kHz, a buffer missing", 1000, 16000, 0, 2048, true},
        {"1 kHz, half a buffer missing", 1000, 16000, 0, 1024, true},
        {"intact 20 Hz", 20, 16000, 0, 0, false},
        {"20 Hz with a 6 % crossover dead band", 20, 16000, 0.06, 0, false},
        // Near zero for 300 frames at each crossing, yet no gap.
        {"10 Hz with a 20 % crossover dead band", 10, 16000, 0.2, 0, false},
        {"10 Hz with that dead band, a buffer missing", 10, 16000, 0.2, 2048, true},
        {"20 Hz, half a buffer missing", 20, 16000, 0, 1024, true},
        {"a tone too quiet to tell", 1000, 20, 0, 2048, false},
        // An output that ran dry for 2.6 ms, and for 0.5 ms.
        {"1 kHz, 2.6 ms missing", 1000, 16000, 0, 125, true},
        {"1 kHz, 0.5 ms missing", 1000, 16000, 0, 24, true},
        {"12345.6 Hz, 0.5 ms missing", 12345.6, 16000, 0, 24, true},
        {"intact 12345.6 Hz", 12345.6, 16000, 0, 0, false},
        {"1 kHz with a 20 % crossover dead band", 1000, 16000, 0.2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples(96000);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double x = std::sin(2 * M_PI * c.frequencyHz * static_cast<double>(i) / 48000);
            const double cut = std::copysign(std::max(std::fabs(x) - c.deadBand, 0.0), x) / (1 - c.deadBand);
            samples[i] = static_cast<int16_t>(std::lround(c.peak * cut));
        }
        std::fill_n(samples.begin() + 50000, c.gapFrames, 0);
        DropoutDetector detector(c.frequencyHz, 48000);
        int found = 0;
        for (int16_t s : samples)
            found += detector.Add(s) ? 1 : 0;
        EXPECT_EQ(found, c.found ? 1 : 0);
    }
}

// The command line's own tone, left channel, with `gap` samples of silence
// put in at `at` (the output ran dry and then carried on).
std::vector<int16_t> ToneWithGap(size_t n, size_t at, size_t gap)
{
    PlayCaptureLoop::Source tone = PlayCaptureLoop::Tone(1000, -6);
    std::vector<int16_t> frames(2 * n);
    tone(frames.data(), n, SampleFormat::S16);
    std::vector<int16_t> left;
    for (size_t i = 0; i < n; ++i) {
        if (i == at)
            left.insert(left.end(), gap, 0);
        left.push_back(frames[2 * i]);
    }
    left.resize(n);
    return left;
}

// A gap of 2.6 ms, too short for DropoutDetector, read as -13 dB of SNR and
// a fundamental 0.25 Hz off when measured through: the windows now keep
// clear of it, or, when none fits beside it, nothing is measured.
TEST(DistortionRunWindows, WindowsKeepClearOfAGapOrThereIsNoResult)
{
    struct Case {
        const char* name;
        size_t n, gap;
        int bursts;
        bool measured;
    };
    const Case cases[] = {
        {"intact, 2 s", 96000, 0, 0, true},
        {"a 2.6 ms gap in 4 s", 192000, 125, 1, true},
        {"a 0.5 ms gap in 4 s", 192000, 24, 1, true},
        {"a 2.6 ms gap in the middle of 2 s", 96000, 125, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> samples = ToneWithGap(c.n, c.n / 2 + 7, c.gap);
        const std::vector<float> stretch(samples.begin(), samples.end());
        const DistortionRun::Measured m = DistortionRun::Measure(stretch, 1000, 48000);
        EXPECT_EQ(m.bursts, c.bursts);
        if (!c.measured) {
            EXPECT_EQ(m.used, 0u);
            continue;
        }
        // Only a block or two beside the gap is left out.
        EXPECT_GE(m.used, c.n - c.gap - 3 * ResidualBursts::kMinBlock);
        ASSERT_EQ(m.report.status, ToneStatus::Ok);
        EXPECT_NEAR(m.report.frequencyHz, 1000, 0.01);
        EXPECT_NEAR(m.report.fundamentalDbfs, -6, 0.01);
        // The dither's floor alone, as on an intact loop.
        EXPECT_NEAR(m.report.snrDb, 93.3 - 6, 1.5);
    }
}

TEST(DistortionRunWindows, CombinedFiguresAveragePowersAndKeepTheWorstStatus)
{
    ToneReport a, b;
    a.status = b.status = ToneStatus::Ok;
    a.tone = b.tone = true;
    a.frequencyHz = 999.0;
    b.frequencyHz = 1001.0;
    a.fundamentalRms = 0.1;
    b.fundamentalRms = 0.2;
    a.thdPercent = 1.0;
    b.thdPercent = 2.0;
    a.harmonicDb.fill(-40);
    b.harmonicDb.fill(-50);
    a.harmonicDb[7] = b.harmonicDb[7] = std::nan("");
    a.snrDb = 60;
    b.snrDb = 70;
    a.harmonicsInBand = b.harmonicsInBand = 7;
    a.harmonicFloorDb = -100;
    b.harmonicFloorDb = -110;
    ToneReport c = DistortionRun::Combine({a, b});
    EXPECT_EQ(c.harmonicsInBand, 7);
    EXPECT_NEAR(c.harmonicFloorDb, 10 * std::log10((1e-10 + 1e-11) / 2), 1e-9);
    EXPECT_EQ(c.status, ToneStatus::Ok);
    EXPECT_TRUE(c.tone);
    EXPECT_DOUBLE_EQ(c.frequencyHz, 1000.0);
    EXPECT_NEAR(c.fundamentalRms, std::sqrt((0.01 + 0.04) / 2), 1e-12);
    EXPECT_NEAR(c.fundamentalDbfs, 20 * std::log10(c.fundamentalRms * std::sqrt(2.0)), 1e-9);
    EXPECT_NEAR(c.thdPercent, std::sqrt(2.5), 1e-12);
    EXPECT_NEAR(c.harmonicDb[0], 10 * std::log10((1e-4 + 1e-5) / 2), 1e-9);
    EXPECT_TRUE(std::isnan(c.harmonicDb[7]));
    EXPECT_NEAR(c.snrDb, -10 * std::log10((1e-6 + 1e-7) / 2), 1e-9);

    b.status = ToneStatus::NoSignal;
    b.tone = false;
    EXPECT_EQ(DistortionRun::Combine({a, b}).status, ToneStatus::NoSignal);
    EXPECT_FALSE(DistortionRun::Combine({a, b}).tone);
    a.status = ToneStatus::Overload;
    EXPECT_EQ(DistortionRun::Combine({a, b}).status, ToneStatus::Overload);
}

} // namespace
