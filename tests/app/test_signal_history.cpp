// SPDX-License-Identifier: GPL-3.0-or-later
// The history an instrument keeps of the signal it follows: buffers of the
// same rate and side add up, a buffer of another rate or side starts it
// afresh (what was held is another signal), and a lost source is forgotten.
#include "app/common/SignalHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// n frames whose left sample is first + k and right sample -(first + k).
std::vector<short> Frames(int first, int n)
{
    std::vector<short> out;
    for (int k = 0; k < n; ++k) {
        out.push_back(static_cast<short>(first + k));
        out.push_back(static_cast<short>(-(first + k)));
    }
    return out;
}

TEST(SignalHistory, AnotherRateOrSideStartsAfreshAndTheSameOneAddsUp)
{
    struct Step {
        int rate;
        int side;
        bool continues; // what Continues says before the buffer goes in
        uint64_t total; // frames held since the signal began, after it
    };
    SignalHistory history(64);
    EXPECT_EQ(history.Rate(), 0);
    const Step steps[] = {
        {48000, 1, false, 10}, {48000, 1, true, 20}, {44100, 1, false, 10},
        {44100, 2, false, 10}, {44100, 2, true, 20}, {44100, 1, false, 10},
    };
    int first = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(history.Continues(s.rate, s.side), s.continues) << s.rate << "/" << s.side;
        const std::vector<short> buffer = Frames(first, 10);
        first += 10;
        history.Push(buffer.data(), static_cast<int>(buffer.size() * sizeof(short)));
        EXPECT_EQ(history.Samples().Total(), s.total) << s.rate << "/" << s.side;
        EXPECT_EQ(history.Rate(), s.rate);
        EXPECT_EQ(history.Side(), s.side);
    }
    // The newest frames are the last buffer's, as they came.
    std::vector<float> newest(4);
    ASSERT_TRUE(history.Samples().LatestFrames(2, newest.data()));
    EXPECT_EQ(newest, (std::vector<float>{58, -58, 59, -59}));
}

TEST(SignalHistory, PartFramesAreLeftOutAndALostSourceIsForgotten)
{
    SignalHistory history(64);
    ASSERT_FALSE(history.Continues(48000));
    const std::vector<short> buffer = Frames(1, 3);
    // Three frames and a half: the half is no frame.
    history.Push(buffer.data(), 3 * 4 + 2);
    EXPECT_EQ(history.Samples().Total(), 3u);
    history.Push(buffer.data(), 2);
    EXPECT_EQ(history.Samples().Total(), 3u);

    history.Clear(); // a restart: the same signal, nothing held
    EXPECT_EQ(history.Samples().Size(), 0u);
    EXPECT_TRUE(history.Continues(48000));

    history.Push(buffer.data(), 12);
    history.Forget();
    EXPECT_EQ(history.Rate(), 0);
    EXPECT_EQ(history.Samples().Size(), 0u);
    EXPECT_FALSE(history.Continues(48000));
}

} // namespace
