// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's acquisition without the window: a sine at a rate that
// puts no whole number of samples in a period, pushed buffer by buffer, in
// each trigger mode, with a level the sine crosses and one it never reaches.
#include "app/instruments/ScopeAcquisition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kHz = 1234.5;
constexpr double kAmplitude = 0.5;
constexpr double kSpan = 480;     // 1 ms/div over ten divisions
constexpr double kPosition = 0.5; // trigger in the middle
constexpr size_t kBuffer = 1024;

std::vector<int16_t> SineBuffer(uint64_t nFirst)
{
    std::vector<int16_t> frames(2 * kBuffer);
    for (size_t i = 0; i < kBuffer; ++i) {
        const double v = kAmplitude * std::sin(2 * M_PI * kHz * static_cast<double>(nFirst + i) / kRate);
        frames[2 * i] = static_cast<int16_t>(std::lround(v * 32767));
        frames[2 * i + 1] = 0;
    }
    return frames;
}

struct Case {
    const char* pszName;
    CScopeAcquisition::Mode mode;
    double level;
    int minStarts, maxStarts; // over one second of signal
    bool triggered;
};

TEST(ScopeAcquisitionTest, ShowsSweepsAsEachModeAsksAtMost21ASecond)
{
    using M = CScopeAcquisition::Mode;
    const Case cases[] = {
        {"normal, crossed", M::Normal, 0.1, 18, 22, true},
        {"auto, crossed", M::Auto, 0.1, 18, 22, true},
        // Each one due at once (the window stops after it), the crossing
        // after the one before.
        {"single, crossed", M::Single, 0.1, 40, 47, true},
        {"normal, never reached", M::Normal, 0.9, 0, 0, false},
        {"auto, never reached: runs free", M::Auto, 0.9, 8, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CScopeAcquisition acq;
        ScopeTrigger::Settings s;
        s.channel = 0;
        s.slope = ScopeTrigger::Slope::Rising;
        s.level = c.level;
        s.hysteresis = 0.01;
        acq.SetTrigger(s);
        int nStarts = 0;
        double dPrevious = -1;
        for (uint64_t first = 0; first < static_cast<uint64_t>(kRate); first += kBuffer) {
            const std::vector<int16_t> b = SineBuffer(first);
            const auto start = acq.Push(b.data(), kBuffer, kRate, kSpan, kPosition, c.mode);
            if (!start)
                continue;
            ++nStarts;
            acq.NoteShown();
            ASSERT_EQ(start->triggered, c.triggered);
            if (!c.triggered)
                continue;
            if (c.mode == M::Single && dPrevious >= 0) {
                EXPECT_NEAR(start->frame - dPrevious, kRate / kHz, 0.01);
            }
            dPrevious = start->frame;
            // The trigger, between samples, where the sine rises through the
            // level.
            const double t = (start->frame + kPosition * kSpan) / kRate;
            EXPECT_NEAR(kAmplitude * std::sin(2 * M_PI * kHz * t), c.level, 1e-3);
            EXPECT_GT(std::cos(2 * M_PI * kHz * t), 0);
            // Cut out: the sweep and its margins as they came.
            CScopeAcquisition::Cut cut;
            ASSERT_TRUE(acq.CutSweep(start->frame, kSpan, cut));
            EXPECT_EQ(cut.first, static_cast<int64_t>(std::floor(start->frame)) - CScopeAcquisition::kMargin);
            EXPECT_EQ(cut.sweepFrom, static_cast<int64_t>(std::ceil(start->frame)));
            EXPECT_EQ(cut.sweepTo, static_cast<int64_t>(std::floor(start->frame + kSpan)) + 1);
            for (size_t k = 0; k < cut.channels[0].size(); k += 37) {
                const double v = kAmplitude * std::sin(2 * M_PI * kHz * static_cast<double>(cut.first + k) / kRate);
                ASSERT_NEAR(cut.channels[0][k], v, 1e-4);
            }
        }
        EXPECT_GE(nStarts, c.minStarts);
        EXPECT_LE(nStarts, c.maxStarts);
    }
}

// Stopped and run again, or the source lost: nothing of before is shown.
TEST(ScopeAcquisitionTest, ARestartForgetsWhatCameBefore)
{
    CScopeAcquisition acq;
    ScopeTrigger::Settings s;
    s.level = 0.1;
    s.hysteresis = 0.01;
    acq.SetTrigger(s);
    for (uint64_t first = 0; first < 8 * kBuffer; first += kBuffer) {
        const std::vector<int16_t> b = SineBuffer(first);
        acq.Push(b.data(), kBuffer, kRate, kSpan, kPosition, CScopeAcquisition::Mode::Normal);
    }
    acq.Restart();
    EXPECT_EQ(acq.Total(), 0u);
    CScopeAcquisition::Cut cut;
    EXPECT_FALSE(acq.CutSweep(100, kSpan, cut));
}

} // namespace
