// SPDX-License-Identifier: GPL-3.0-or-later
// The stretch --measure-distortion measures: where it starts on a tone that
// comes back late, at once or never, and how a gap in the tone starts it
// anew or, too often, ends the capture. Frames come in pieces of changing
// size, as the sound server hands them over.
#include "app/cli/SettledStretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000;

SettledStretch::Settings Settings()
{
    SettledStretch::Settings s;
    s.frequencyHz = 1000;
    s.sampleRate = kRate;
    s.wanted = 20000;
    s.minSettle = 1000;
    s.maxSettle = 8000;
    s.afterOnset = 500;
    s.onsetPeak = 10;
    s.maxGaps = 2;
    return s;
}

// Interleaved stereo: silence until toneFrom, then a 1 kHz tone of 15000 to
// 20000 steps on the left channel (zeros in each gap), an unrelated right
// channel. The amplitude's slow saw makes no two stretches of it alike.
struct Input {
    size_t toneFrom;
    std::vector<std::pair<size_t, size_t>> gaps; // first frame, length
};

std::vector<float> Frames(const Input& in, size_t nFrames)
{
    std::vector<float> frames(2 * nFrames);
    for (size_t i = 0; i < nFrames; ++i) {
        double left = 0;
        if (i >= in.toneFrom)
            left = static_cast<double>(15000 + i % 4999) *
                   std::sin(2 * M_PI * 1000 * static_cast<double>(i) / kRate + 0.3);
        for (const auto& [from, length] : in.gaps)
            if (i >= from && i < from + length)
                left = 0;
        frames[2 * i] = static_cast<float>(std::lround(left));
        frames[2 * i + 1] = static_cast<float>(i % 100);
    }
    return frames;
}

} // namespace

TEST(SettledStretch, StartsOnceTheToneIsBackAndSettledAndAnewAfterAGap)
{
    struct Case {
        const char* name;
        Input input;
        size_t begin; // the frame the stretch should start at
        int gaps;
    };
    const Case cases[] = {
        {"late tone", {3000, {}}, 3000 + 500, 0},
        {"tone from the start: not before the queues have filled", {0, {}}, 1000 + 500, 0},
        {"no tone: measured anyway from the longest settle on", {1000000, {}}, 8000, 0},
        // A gap of a buffer in the stretch: the tone is back at 12048, and
        // after 500 frames to settle the stretch starts again.
        {"a gap", {3000, {{10000, 2048}}}, 12048 + 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettledStretch::Settings settings = Settings();
        int told = 0;
        SettledStretch stretch(settings, [&told] { ++told; });
        const size_t total = 60000;
        const std::vector<float> frames = Frames(c.input, total);
        size_t at = 0;
        bool more = true;
        for (size_t n = 1; more && at < total; n = n % 3000 + 777) {
            const size_t take = std::min(n, total - at);
            more = stretch.Add(frames.data() + 2 * at, take);
            at += take;
        }
        EXPECT_FALSE(more);
        EXPECT_EQ(told, c.gaps);
        EXPECT_FALSE(stretch.TooManyGaps());
        const std::vector<float>& kept = stretch.Samples();
        ASSERT_EQ(kept.size(), settings.wanted);
        // The stretch is the left channel from begin on, frame for frame:
        // the first frame where the kept samples line up with the input.
        size_t found = total;
        for (size_t b = 0; b + kept.size() <= total && found == total; ++b) {
            bool same = true;
            for (size_t i = 0; i < kept.size() && same; ++i)
                same = kept[i] == frames[2 * (b + i)];
            if (same)
                found = b;
        }
        // Silence matches anywhere in silence: that case is checked by its
        // length alone, and by nothing kept being the tone.
        if (c.input.toneFrom < total)
            EXPECT_EQ(found, c.begin);
        else
            EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](float s) { return s == 0; }));
    }
}

TEST(SettledStretch, TooManyGapsEndTheCapture)
{
    SettledStretch::Settings settings = Settings();
    int told = 0;
    SettledStretch stretch(settings, [&told] { ++told; });
    const std::vector<float> frames = Frames({3000, {{6000, 2048}, {12000, 2048}}}, 40000);
    bool more = true;
    size_t at = 0;
    for (; more && at < 40000; at += 1000)
        more = stretch.Add(frames.data() + 2 * at, 1000);
    EXPECT_FALSE(more);
    EXPECT_TRUE(stretch.TooManyGaps());
    EXPECT_EQ(stretch.Gaps(), 2);
    EXPECT_EQ(told, 1); // the last gap ends it without "measuring again"
    EXPECT_LT(at, 16000u);
}
