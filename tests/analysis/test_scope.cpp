// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SampleHistory.h"
#include "analysis/ScopeMeasure.h"
#include "analysis/ScopeTrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = 48000;

// Interleaved stereo frames of a signal (fractions of full scale) on the
// left channel, its negative on the right.
std::vector<int16_t> Frames(const std::function<double(double)>& signal, size_t nFrames)
{
    std::vector<int16_t> out(nFrames * 2);
    for (size_t n = 0; n < nFrames; ++n) {
        const long v = std::clamp(std::lround(signal(static_cast<double>(n)) * 32768.0), -32768L, 32767L);
        out[2 * n] = static_cast<int16_t>(v);
        out[2 * n + 1] = static_cast<int16_t>(-std::max(v, -32767L));
    }
    return out;
}

// Scans the frames in buffers of the given sizes, taken in turn.
std::vector<double> CrossingsOf(ScopeTrigger& trigger, const std::vector<int16_t>& frames,
                                const std::vector<size_t>& buffers)
{
    size_t at = 0;
    for (size_t b = 0; at < frames.size() / 2; ++b) {
        const size_t n = std::min(buffers[b % buffers.size()], frames.size() / 2 - at);
        trigger.Scan(frames.data() + 2 * at, n);
        at += n;
    }
    return {trigger.Crossings().begin(), trigger.Crossings().end()};
}

} // namespace

// Each signal's crossings against where the signal itself crosses, to a
// tenth of a sample, in whatever buffers the stream arrives.
TEST(ScopeTrigger, FindsEachCrossingToATenthOfASample)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.002, 0.002);
    std::vector<double> noiseTrack(20000);
    for (double& d : noiseTrack)
        d = noise(rng);
    const double chirpStart = 800, chirpRate = 4000; // Hz, Hz per second
    struct Case {
        const char* name;
        std::function<double(double)> signal;
        ScopeTrigger::Settings settings;
        // The k-th crossing's analytic position, or NaN past the end.
        std::function<double(int)> expected;
        int count; // crossings in 20000 frames
    };
    const double a = 0.5;
    const Case cases[] = {
        {"1 kHz rising through 0",
         [&](double n) { return a * std::sin(2 * kPi * 1000 * n / kRate + 1.0); },
         {0, ScopeTrigger::Slope::Rising, 0.0, 0.01},
         [&](int k) { return (k + 1 - 1.0 / (2 * kPi)) * kRate / 1000; },
         416},
        {"5 kHz falling through 0.3 of its peak",
         [&](double n) { return a * std::sin(2 * kPi * 5000 * n / kRate); },
         {0, ScopeTrigger::Slope::Falling, 0.3 * a, 0.01},
         [&](int k) { return (k + (kPi - std::asin(0.3)) / (2 * kPi)) * kRate / 5000; },
         2083},
        {"11 kHz rising through half its peak, on the right",
         [&](double n) { return -a * std::sin(2 * kPi * 11000 * n / kRate); },
         {1, ScopeTrigger::Slope::Rising, a / 2, 0.01},
         [&](int k) { return (k + std::asin(0.5) / (2 * kPi)) * kRate / 11000; },
         4583},
        {"1 kHz under noise",
         [&](double n) { return a * std::sin(2 * kPi * 1000 * n / kRate) + noiseTrack[size_t(n)]; },
         {0, ScopeTrigger::Slope::Rising, 0.0, 0.02},
         [&](int k) { return (k + 1) * kRate / 1000; },
         416},
        {"square wave, edges between samples",
         [&](double n) { return std::fmod(n, 100.0) < 50 ? -a : a; },
         {0, ScopeTrigger::Slope::Rising, 0.0, 0.01},
         [&](int k) { return 50 + 100 * k - 0.5; },
         200},
        {"a tone that drifts from 800 Hz upwards",
         [&](double n) {
             const double t = n / kRate;
             return a * std::sin(2 * kPi * (chirpStart * t + chirpRate * t * t / 2));
         },
         {0, ScopeTrigger::Slope::Rising, 0.0, 0.01},
         [&](int k) {
             // chirpStart t + chirpRate t^2 / 2 = k + 1
             const double t = (-chirpStart + std::sqrt(chirpStart * chirpStart + 2 * chirpRate * (k + 1))) / chirpRate;
             return t * kRate;
         },
         -1},
    };
    const std::vector<std::vector<size_t>> bufferings = {{20000}, {2048}, {1, 7, 333, 2}};
    for (const Case& c : cases) {
        for (const auto& buffers : bufferings) {
            SCOPED_TRACE(testing::Message() << c.name << ", buffers of " << buffers[0] << "…");
            ScopeTrigger trigger;
            trigger.SetSettings(c.settings);
            const std::vector<double> got = CrossingsOf(trigger, Frames(c.signal, 20000), buffers);
            if (c.count >= 0)
                EXPECT_EQ(static_cast<int>(got.size()), c.count);
            else
                EXPECT_GT(got.size(), 300u);
            double worst = 0;
            for (size_t k = 0; k < got.size(); ++k)
                worst = std::max(worst, std::abs(got[k] - c.expected(static_cast<int>(k))));
            EXPECT_LT(worst, 0.1);
        }
    }
}

// The newest crossing with a whole sweep around it in the history.
TEST(ScopeTrigger, NewestIsTheLastWholeSweep)
{
    ScopeTrigger trigger;
    trigger.SetSettings({0, ScopeTrigger::Slope::Rising, 0.0, 0.01});
    const auto frames = Frames([](double n) { return 0.5 * std::sin(2 * kPi * n / 100 - kPi / 2); }, 1000);
    trigger.Scan(frames.data(), 1000);
    // Rising through 0 at 25, 125, ..., 925.
    ASSERT_EQ(trigger.Crossings().size(), 10u);
    // A single sweep takes the first crossing after the last one shown, and
    // waits for its sweep to be whole rather than take a later one.
    EXPECT_NEAR(trigger.First(10, 50, 0, -1).value(), 25, 0.01);
    EXPECT_NEAR(trigger.First(10, 50, 0, 25).value(), 125, 0.01);
    EXPECT_NEAR(trigger.First(10, 50, 800, 25).value(), 825, 0.01); // the older ones are no longer held
    EXPECT_FALSE(trigger.First(10, 80, 0, 825).has_value());        // 925 + 80 is not yet held
    EXPECT_NEAR(trigger.Newest(10, 50, 0).value(), 925, 0.01);      // 925 + 50 <= 1000
    EXPECT_NEAR(trigger.Newest(10, 80, 0).value(), 825, 0.01);      // 925 + 80 is not yet held
    // 825 - 10 is no longer held, and 925 + 80 not yet.
    EXPECT_FALSE(trigger.Newest(10, 80, 900).has_value());
    // Forgotten for good once the history has moved past them.
    EXPECT_FALSE(trigger.Newest(10, 80, 0).has_value());
    // Nothing crosses a level above the signal.
    ScopeTrigger high;
    high.SetSettings({0, ScopeTrigger::Slope::Rising, 0.6, 0.01});
    high.Scan(frames.data(), 1000);
    EXPECT_FALSE(high.Newest(0, 0, 0).has_value());
}

TEST(ScopeMeasure, ReadsAToneAndAnEdgeAsTheirFormulasSay)
{
    struct Case {
        const char* name;
        std::function<double(double)> signal;
        size_t frames;
        double frequency, vpp, vrms, mean, rise; // rise in samples
        double tolerance;                        // relative, for all but the mean
    };
    const double f = 1000, a = 0.4, dc = 0.1;
    const Case cases[] = {
        // A sine rises from 10 % to 90 % of its swing in 2 asin(0.8) / (2 pi f).
        {"1 kHz sine with an offset", [&](double n) { return dc + a * std::sin(2 * kPi * f * n / kRate + 0.3); }, 209,
         f, 2 * a, std::sqrt(dc * dc + a * a / 2), dc, 2 * std::asin(0.8) / (2 * kPi * f) * kRate, 0.005},
        // A trapezoid: 10-sample linear edges from -a to a, every 200 samples;
        // 10 % to 90 % of a straight edge is 8 samples, and its edges hold
        // a^2 / 3 of power against the a^2 of its flats.
        {"trapezoid",
         [&](double n) {
             const double p = std::fmod(n, 200.0);
             if (p < 10)
                 return -a + 2 * a * p / 10;
             if (p < 100)
                 return a;
             if (p < 110)
                 return a - 2 * a * (p - 100) / 10;
             return -a;
         },
         1000, kRate / 200, 2 * a, a * std::sqrt((180 + 20.0 / 3) / 200), 0.0, 8.0, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x(c.frames);
        for (size_t n = 0; n < c.frames; ++n)
            x[n] = static_cast<float>(c.signal(static_cast<double>(n)));
        const ScopeMeasurements m = MeasureRecord(x.data(), x.size(), kRate);
        EXPECT_NEAR(m.frequencyHz, c.frequency, c.frequency * c.tolerance);
        EXPECT_NEAR(m.periodS, 1 / c.frequency, c.tolerance / c.frequency);
        EXPECT_NEAR(m.vpp, c.vpp, c.vpp * c.tolerance);
        EXPECT_NEAR(m.vrms, c.vrms, c.vrms * c.tolerance);
        EXPECT_NEAR(m.mean, c.mean, 0.002);
        EXPECT_NEAR(m.riseTimeS * kRate, c.rise, c.rise * 0.02);
    }
    // Exactly two periods that start just after a rising crossing hold only
    // one: the falling ones give the frequency.
    std::vector<float> two(96);
    for (size_t n = 0; n < two.size(); ++n)
        two[n] = static_cast<float>(a * std::sin(2 * kPi * (static_cast<double>(n) + 0.3) / 48));
    EXPECT_NEAR(MeasureRecord(two.data(), two.size(), kRate).frequencyHz, 1000.0, 1.0);
    // Less than two periods: no frequency; a flat line: no edge either.
    std::vector<float> part(30), flat(100, 0.25f);
    for (size_t n = 0; n < part.size(); ++n)
        part[n] = static_cast<float>(a * std::sin(2 * kPi * f * static_cast<double>(n) / kRate));
    EXPECT_TRUE(std::isnan(MeasureRecord(part.data(), part.size(), kRate).frequencyHz));
    const ScopeMeasurements m = MeasureRecord(flat.data(), flat.size(), kRate);
    EXPECT_TRUE(std::isnan(m.frequencyHz));
    EXPECT_TRUE(std::isnan(m.riseTimeS));
    EXPECT_DOUBLE_EQ(m.vpp, 0.0);
    EXPECT_NEAR(m.vrms, 0.25, 1e-6);
}

TEST(SampleHistory, RangeReadsAnyStretchStillHeld)
{
    SampleHistory h(100);
    std::vector<int16_t> frames(2 * 250);
    for (int n = 0; n < 250; ++n)
        frames[2 * n] = static_cast<int16_t>(n), frames[2 * n + 1] = static_cast<int16_t>(-n);
    h.Push(frames.data(), 130);
    h.Push(frames.data() + 2 * 130, 120);
    EXPECT_EQ(h.Oldest(), 150u);
    std::vector<float> out(50, -1.0f);
    ASSERT_TRUE(h.Range(1, 190, 50, out.data()));
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(out[k], -(190 + k) / 32768.0f);
    EXPECT_FALSE(h.Range(0, 149, 10, out.data())); // no longer held
    EXPECT_FALSE(h.Range(0, 240, 11, out.data())); // not yet come
    EXPECT_TRUE(h.Range(0, 240, 10, out.data()));
}

TEST(SampleHistory, RangeReadsAcrossTheRingsEnd)
{
    // 200 frames into a ring of 100: frames 100..129 sit at its end, 130..199
    // at its start. Each stretch below, of either channel, crosses from the
    // one to the other or ends right at the ring's end.
    SampleHistory h(100);
    std::vector<int16_t> frames(2 * 200);
    for (int n = 0; n < 200; ++n)
        frames[2 * n] = static_cast<int16_t>(n), frames[2 * n + 1] = static_cast<int16_t>(-3 * n);
    h.Push(frames.data(), 130);
    h.Push(frames.data() + 2 * 130, 70);
    struct Case {
        int channel;
        uint64_t first;
        size_t count;
    };
    for (const Case& c : {Case{0, 110, 40}, Case{1, 110, 40}, Case{1, 100, 100}, Case{0, 129, 2}, Case{1, 100, 30}}) {
        std::vector<float> out(c.count, 99.0f);
        ASSERT_TRUE(h.Range(c.channel, c.first, c.count, out.data())) << c.first;
        for (size_t k = 0; k < c.count; ++k) {
            const int n = static_cast<int>(c.first + k);
            EXPECT_EQ(out[k], (c.channel == 0 ? n : -3 * n) / 32768.0f) << "channel " << c.channel << " frame " << n;
        }
    }
    // The newest samples as they came, across the ring's end as well.
    for (const int channel : {0, 1}) {
        std::vector<float> newest(80, 99);
        ASSERT_TRUE(h.LatestSamples(channel, 80, newest.data()));
        for (int k = 0; k < 80; ++k)
            EXPECT_EQ(newest[k], (channel == 0 ? 120 + k : -3 * (120 + k))) << "channel " << channel << " k " << k;
        EXPECT_FALSE(h.LatestSamples(channel, 101, newest.data()));
    }
}

TEST(SampleHistory, FloatFramesKeepTheirFinerSteps)
{
    // A 24-bit step is 1/256 of a 16-bit one and a float sample finer
    // still: both come back as they went in, across the ring's end.
    SampleHistory h(100);
    std::vector<float> frames(2 * 150);
    for (int n = 0; n < 150; ++n) {
        frames[2 * n] = static_cast<float>(n) + 1.0f / 256.0f;
        frames[2 * n + 1] = -static_cast<float>(n) * 1e-6f;
    }
    h.Push(frames.data(), 90);
    h.Push(frames.data() + 2 * 90, 60);
    std::vector<float> newest(2 * 70);
    ASSERT_TRUE(h.LatestFrames(70, newest.data()));
    EXPECT_TRUE(std::equal(newest.begin(), newest.end(), frames.begin() + 2 * 80));
    std::vector<float> left(70);
    ASSERT_TRUE(h.Latest(0, 70, left.data()));
    EXPECT_EQ(left[0], (80.0f + 1.0f / 256.0f) / 32768.0f);
}
