// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator in time: the right channel's phase (also an hour
// on), sweeps, changes while playing, and the stream formats against
// SineSource.
#include "tests/audio/GeneratorSignals.h"

#include "audio/FunctionGenerator.h"
#include "audio/SineSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using gen_test::Channel;

// The phase of right against left, in degrees within -180..180 of `expected`.
double PhaseDifference(const std::vector<double>& left, const std::vector<double>& right, double hz, double rate)
{
    const double d = gen_test::FitPhaseDegrees(right, hz, rate) - gen_test::FitPhaseDegrees(left, hz, rate);
    return std::remainder(d, 360.0);
}

// Frames of both channels at once.
void Both(FunctionGenerator& g, size_t n, std::vector<double>& left, std::vector<double>& right)
{
    std::vector<float> frames(2 * n);
    g.Fill(frames.data(), n);
    left.resize(n);
    right.resize(n);
    for (size_t i = 0; i < n; ++i) {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// Instantaneous frequencies from the rising zero crossings: (time, Hz).
std::vector<std::pair<double, double>> Frequencies(const std::vector<double>& x, double rate)
{
    const std::vector<double> t = gen_test::RisingCrossings(x);
    std::vector<std::pair<double, double>> f;
    for (size_t i = 1; i < t.size(); ++i)
        f.emplace_back(0.5 * (t[i] + t[i - 1]) / rate, rate / (t[i] - t[i - 1]));
    return f;
}

} // namespace

TEST(FunctionGeneratorPhase, RightChannelLeadsByTheSetPhaseAlsoAnHourOn)
{
    struct Case {
        double degrees;
        double hz;
        double rate;
    };
    for (const Case c : {Case{90.0, 1000.0, 48000}, Case{33.33, 997.13, 48000}, Case{33.33, 15123.45, 192000},
                         Case{90.0, 19000.0, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " deg " << c.hz << " Hz");
        GeneratorSettings s;
        s.left.frequencyHz = c.hz;
        s.rightPhaseDegrees = c.degrees;
        FunctionGenerator g(c.rate);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        std::vector<double> left, right;
        Both(g, 48000, left, right);
        EXPECT_NEAR(PhaseDifference(left, right, c.hz, c.rate), c.degrees, 0.01);
        EXPECT_NEAR(std::remainder(gen_test::FitPhaseDegrees(left, c.hz, c.rate), 360.0), 0.0, 0.01);

        // An hour's phase at once (and some, as an hour of whole 0.01 Hz steps is
        // whole cycles); the kHalf samples drawn before the jump
        // go by first.
        const auto hour = static_cast<uint64_t>(3600 * c.rate);
        g.Jump(hour + 12345);
        Both(g, BandLimitedStep::kTaps, left, right);
        Both(g, 48000, left, right);
        EXPECT_NEAR(PhaseDifference(left, right, c.hz, c.rate), c.degrees, 0.01);
        // Sample n of this stretch is sample 48000 + kTaps + n + hour of the tone.
        const long double cycles = static_cast<long double>(48000 + BandLimitedStep::kTaps + hour + 12345) *
                                   static_cast<long double>(c.hz) / static_cast<long double>(c.rate);
        const double expected = static_cast<double>(std::fmod(cycles, 1.0L)) * 360;
        EXPECT_NEAR(std::remainder(gen_test::FitPhaseDegrees(left, c.hz, c.rate) - expected, 360.0), 0.0, 0.01);
    }
}

TEST(FunctionGeneratorSweep, EndsAtItsFrequencyAfterItsTime)
{
    struct Case {
        SweepScale scale;
        double from, to, seconds;
        bool repeat;
    };
    constexpr double kRate = 48000;
    for (const Case c :
         {Case{SweepScale::Linear, 1000, 2000, 0.5, false}, Case{SweepScale::Logarithmic, 100, 6400, 1, false},
          Case{SweepScale::Logarithmic, 5000, 500, 0.25, true}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        GeneratorSettings s;
        s.sweep = {true, c.scale, c.from, c.to, c.seconds, c.repeat};
        FunctionGenerator g(kRate);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        const std::vector<double> x = Channel(g, static_cast<size_t>(1.8 * c.seconds * kRate), 0);
        const auto f = Frequencies(x, kRate);
        // Phase continuous throughout, across a restart too: no step beyond
        // the faster end's slope.
        const double bound = 0.1 * 2 * std::numbers::pi * std::max(c.from, c.to) / kRate;
        for (size_t i = 1; i < x.size(); ++i)
            ASSERT_LE(std::abs(x[i] - x[i - 1]), bound * 1.01) << "sample " << i;
        const double tolerance = 0.002 * std::max(c.from, c.to); // a crossing interval's own change
        for (const auto& [t, hz] : f) {
            double expected;
            const double u = t / c.seconds;
            const double within = c.repeat ? u - std::floor(u) : std::min(u, 1.0);
            if (c.scale == SweepScale::Linear)
                expected = c.from + (c.to - c.from) * within;
            else
                expected = c.from * std::pow(c.to / c.from, within);
            // Around the restart an interval holds both ends.
            if (c.repeat && std::abs(u - std::round(u)) * c.seconds * std::min(c.from, c.to) < 2)
                continue;
            ASSERT_NEAR(hz, expected, tolerance) << "at " << t << " s";
        }
        if (!c.repeat) {
            // Held at the end: the mean over the crossings after it.
            const std::vector<double> t = gen_test::RisingCrossings(x);
            const auto first = std::find_if(t.begin(), t.end(), [&](double v) { return v > 1.05 * c.seconds * kRate; });
            ASSERT_GT(t.end() - first, 100);
            const double cycles = static_cast<double>(t.end() - first - 1);
            EXPECT_NEAR(cycles * kRate / (t.back() - *first), c.to, 0.01);
        }
    }
}

// A new frequency carries on from the phase reached: the samples never step
// by more than the faster sine's slope allows.
TEST(FunctionGeneratorChange, FrequencyAndLevelChangeWithoutAStep)
{
    struct Case {
        GeneratorShape shape;
        double fromHz, toHz, fromDb, toDb;
    };
    constexpr double kRate = 48000;
    const double pi = std::numbers::pi;
    for (const Case c : {Case{GeneratorShape::Sine, 1000, 3000, -6, -6}, Case{GeneratorShape::Sine, 5000, 200, -6, -6},
                         Case{GeneratorShape::Sine, 1000, 1000, -40, 0}}) {
        SCOPED_TRACE(testing::Message() << c.fromHz << " to " << c.toHz << ", " << c.fromDb << " to " << c.toDb);
        GeneratorSettings s;
        s.left.shape = c.shape;
        s.left.frequencyHz = c.fromHz;
        s.left.levelDbfs = c.fromDb;
        FunctionGenerator g(kRate);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        std::vector<double> x = Channel(g, 1001, 0);
        s.left.frequencyHz = c.toHz;
        s.left.levelDbfs = c.toDb;
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        const std::vector<double> after = Channel(g, 4000, 0);
        x.insert(x.end(), after.begin(), after.end());
        const double a = std::pow(10.0, std::max(c.fromDb, c.toDb) / 20);
        // The largest step of the faster shape, plus the level's ramp.
        const double slope = 2 * pi;
        const double ramp = std::abs(std::pow(10.0, c.toDb / 20) - std::pow(10.0, c.fromDb / 20)) /
                            (FunctionGenerator::kRampSeconds * kRate);
        const double bound = a * slope * std::max(c.fromHz, c.toHz) / kRate + ramp;
        for (size_t i = 1; i < x.size(); ++i)
            ASSERT_LE(std::abs(x[i] - x[i - 1]), bound * 1.01) << "sample " << i;
    }
}

// A change that moves the waveform itself (the right channel's phase, the
// shape) fades out and back in: no sample steps by more than the sine's
// slope and the fade's.
TEST(FunctionGeneratorChange, PhaseAndShapeFadeOutAndIn)
{
    constexpr double kRate = 48000, kHz = 1000;
    GeneratorSettings s;
    s.left.frequencyHz = kHz;
    s.left.levelDbfs = s.right.levelDbfs = -6;
    FunctionGenerator g(kRate);
    ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
    g.Restart();
    std::vector<double> left, right, l2, r2;
    Both(g, 1000, left, right);
    s.rightPhaseDegrees = 90;
    s.left.shape = GeneratorShape::Triangle;
    ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
    Both(g, 4000, l2, r2);
    const double a = std::pow(10.0, -6 / 20.0);
    const double bound = a * (2 * std::numbers::pi * kHz / kRate + 1 / (FunctionGenerator::kRampSeconds * kRate));
    for (const auto* pair : {&l2, &r2}) {
        const std::vector<double>& after = *pair;
        const std::vector<double>& before = pair == &l2 ? left : right;
        std::vector<double> x = before;
        x.insert(x.end(), after.begin(), after.end());
        for (size_t i = 1; i < x.size(); ++i)
            ASSERT_LE(std::abs(x[i] - x[i - 1]), bound * 1.01) << "sample " << i;
    }
    // And then it is the new setting: the right channel 90 degrees ahead.
    Both(g, 48000, left, right);
    // The triangle's fundamental has the sine's phase.
    EXPECT_NEAR(PhaseDifference(left, right, kHz, kRate), 90.0, 0.01);
}

// The same sine at the same level in each stream format is SineSource's,
// sample for sample: the same dither from the same start, the same rounding.
TEST(FunctionGeneratorFormats, MatchSineSourceSampleForSample)
{
    constexpr int kFrames = 48000;
    for (const SampleFormat format : {SampleFormat::S16, SampleFormat::S24, SampleFormat::F32}) {
        SCOPED_TRACE(SampleFormatName(format));
        SineSource sine(48000);
        sine.SetFrequency(997);
        sine.SetLevel(-6);
        GeneratorSettings s;
        s.left.frequencyHz = 997;
        s.left.levelDbfs = s.right.levelDbfs = -6;
        FunctionGenerator g(48000);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        const size_t bytes = BytesPerSample(format) * 2 * kFrames;
        std::vector<unsigned char> ours(bytes), theirs(bytes);
        // In buffers of 2048 frames, as a stream asks for them.
        for (int at = 0; at < kFrames; at += 2048) {
            const int n = std::min(2048, kFrames - at);
            const size_t offset = BytesPerSample(format) * 2 * static_cast<size_t>(at);
            g.FillBytes(ours.data() + offset, n, format);
            sine.FillStereo(theirs.data() + offset, static_cast<size_t>(n), format);
        }
        std::vector<float> a(2 * kFrames), b(2 * kFrames);
        DecodeSamples(ours.data(), format, a.size(), a.data());
        DecodeSamples(theirs.data(), format, b.size(), b.data());
        // The two sines differ by 1e-12 of full scale: a sample may fall the
        // other side of a rounding boundary once in a great while, by a step.
        // Floats keep that difference, a few of their last bits.
        int differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (format == SampleFormat::F32) {
                ASSERT_NEAR(a[i], b[i], 1e-6 * std::abs(b[i]) + 1e-6) << "sample " << i;
            } else if (a[i] != b[i]) {
                ++differing;
                ASSERT_LE(std::abs(a[i] - b[i]), StepIn16BitSteps(format) + 1e-6) << "sample " << i;
            }
        EXPECT_LE(differing, 2);
    }
}
