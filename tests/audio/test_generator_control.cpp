// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's settings as heard: level and DC offset, the rule
// that refuses what would pass full scale, duty cycle, bursts, sweeps,
// changes while playing, the right channel's phase, and the 16-bit dither.
#include "tests/audio/GeneratorSignals.h"

#include "audio/FunctionGenerator.h"
#include "audio/SineSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using gen_test::Channel;

double Rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

double Mean(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v;
    return sum / static_cast<double>(x.size());
}

double PeakOf(const std::vector<double>& x)
{
    double p = 0;
    for (double v : x)
        p = std::max(p, std::abs(v));
    return p;
}

GeneratorSettings Shape(GeneratorShape shape, double hz, double dbfs)
{
    GeneratorSettings s;
    s.left.shape = s.right.shape = shape;
    s.left.frequencyHz = s.right.frequencyHz = hz;
    s.left.levelDbfs = s.right.levelDbfs = dbfs;
    return s;
}

} // namespace

TEST(FunctionGeneratorLevel, StartsAtMinus20DbfsSine)
{
    FunctionGenerator g(48000);
    const std::vector<double> x = Channel(g, 48000, 0);
    EXPECT_NEAR(PeakOf(x), 0.1, 1e-6);
    EXPECT_NEAR(20 * std::log10(Rms(x) * std::numbers::sqrt2), -20.0, 0.001);
}

// The level is the ideal waveform's peak for the periodic shapes and the RMS
// of a sine of that level for the noises.
TEST(FunctionGeneratorLevel, MeansPeakForShapesAndRmsForNoise)
{
    struct Case {
        GeneratorShape shape;
        double rmsOverAmplitude; // of the ideal shape
        double seconds;
        double tolerance; // dB
    };
    const Case cases[] = {
        {GeneratorShape::Sine, 1 / std::numbers::sqrt2, 1, 0.001},
        {GeneratorShape::Square, 1.0, 1, 0.02},
        {GeneratorShape::Triangle, 1 / std::sqrt(3.0), 1, 0.001},
        {GeneratorShape::Sawtooth, 1 / std::sqrt(3.0), 1, 0.02},
        {GeneratorShape::WhiteNoise, 1 / std::numbers::sqrt2, 10, 0.02},
        {GeneratorShape::PinkNoise, 1 / std::numbers::sqrt2, 60, 0.15},
        {GeneratorShape::PeriodicWhiteNoise, 1 / std::numbers::sqrt2, 65536 / 48000.0, 1e-6},
        {GeneratorShape::PeriodicPinkNoise, 1 / std::numbers::sqrt2, 65536 / 48000.0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        FunctionGenerator g(48000);
        ASSERT_EQ(g.Apply(Shape(c.shape, 100, -12)).problem, GeneratorProblem::None);
        g.Restart();
        const auto n = static_cast<size_t>(std::lround(c.seconds * 48000));
        const std::vector<double> x = Channel(g, n, 0);
        const double expected = std::pow(10.0, -12 / 20.0) * c.rmsOverAmplitude;
        EXPECT_NEAR(20 * std::log10(Rms(x) / expected), 0.0, c.tolerance);
    }
}

TEST(FunctionGeneratorLevel, OffsetAddsDcAndOnlyDc)
{
    GeneratorSettings s = Shape(GeneratorShape::Sine, 1000, -6);
    s.left.dcOffset = 0.25;
    s.right.dcOffset = -0.4;
    FunctionGenerator g(48000);
    ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
    g.Restart();
    const std::vector<double> left = Channel(g, 48000, 0);
    g.Restart();
    const std::vector<double> right = Channel(g, 48000, 1);
    EXPECT_NEAR(Mean(left), 0.25, 1e-6);
    EXPECT_NEAR(Mean(right), -0.4, 1e-6);
    EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 0.25 + std::pow(10.0, -6 / 20.0), 1e-6);
}

// What could pass full scale is refused, with a message in both languages;
// what is taken never reaches it, at the edge of what is taken.
TEST(FunctionGeneratorLevel, RefusesWhatCouldPassFullScale)
{
    struct Case {
        GeneratorShape shape;
        double dbfs;
        double offset;
        bool taken;
    };
    const Case cases[] = {
        {GeneratorShape::Sine, 0, 0, true},          {GeneratorShape::Sine, 0, 0.01, false},
        {GeneratorShape::Sine, -6, 0.49, true},      {GeneratorShape::Sine, -6, -0.51, false},
        {GeneratorShape::Square, 0, 0, false},       {GeneratorShape::Square, -3.2, 0, true},
        {GeneratorShape::Sawtooth, -1.6, 0, true},   {GeneratorShape::Sawtooth, -1.4, 0, false},
        {GeneratorShape::Triangle, 0, 0, true},      {GeneratorShape::WhiteNoise, -1.7, 0, false},
        {GeneratorShape::WhiteNoise, -1.8, 0, true}, {GeneratorShape::Silence, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " " << c.dbfs << " " << c.offset);
        // The right channel's: the left stays at the defaults, which are taken.
        GeneratorSettings s;
        s.right.shape = c.shape;
        s.right.levelDbfs = c.dbfs;
        s.right.dcOffset = c.offset;
        FunctionGenerator g(48000);
        const GeneratorCheck check = g.Apply(s);
        EXPECT_EQ(check.problem == GeneratorProblem::None, c.taken);
        if (!c.taken) {
            EXPECT_EQ(check.problem, GeneratorProblem::LevelOverFullScale);
            EXPECT_EQ(check.channel, 1);
            EXPECT_NE(GeneratorProblemText(check, 48000).find("full scale"), std::string::npos);
            EXPECT_NE(GeneratorProblemTextZh(check, 48000).find("满幅"), std::string::npos);
            EXPECT_EQ(g.Settings().right.levelDbfs, -20) << "the old settings stay";
        }
    }
}

TEST(FunctionGeneratorLevel, TakenShapesStayUnderFullScaleAtTheirHighestLevel)
{
    struct Case {
        GeneratorShape shape;
        double hz;
        double duty;
        double rate;
        bool worst; // the case the shape's factor is made for: within 2 % of full scale
    };
    const Case cases[] = {
        {GeneratorShape::Square, 12001, 1.0 / 3, 48000, true}, {GeneratorShape::Square, 20, 0.5, 48000, false},
        {GeneratorShape::Square, 997, 0.05, 44100, false},     {GeneratorShape::Pulse, 15000, 0.34, 48000, true},
        {GeneratorShape::Sawtooth, 50, 0.5, 192000, true},     {GeneratorShape::Sawtooth, 3000, 0.5, 44100, false},
        {GeneratorShape::Triangle, 100, 0.5, 48000, true},     {GeneratorShape::WhiteNoise, 1000, 0.5, 48000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " " << c.hz << " " << c.duty);
        GeneratorSettings s = Shape(c.shape, c.hz, -20 * std::log10(PeakFactor(c.shape)));
        s.left.duty = c.duty;
        s.left.edgeWidth = 0.01;
        FunctionGenerator g(c.rate);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        const std::vector<double> x = Channel(g, 96000, 0);
        // The last guard clips at exactly 1: a sample there was clipped.
        EXPECT_LT(PeakOf(x), 1.0);
        if (c.worst) {
            EXPECT_GT(PeakOf(x), 0.98);
        }
    }
}

TEST(FunctionGeneratorShape, DutyCycleIsTheTimeHigh)
{
    for (const GeneratorShape shape : {GeneratorShape::Square, GeneratorShape::Pulse})
        for (const double duty : {0.1, 0.25, 0.5, 0.8}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(shape) << " " << duty);
            GeneratorSettings s = Shape(shape, 97, -6); // whole cycles in the second, edges between samples
            s.left.duty = duty;
            s.left.edgeWidth = 0.05;
            FunctionGenerator g(48000);
            ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
            g.Restart();
            const std::vector<double> x = Channel(g, 48000, 0);
            const double high = static_cast<double>(std::count_if(x.begin(), x.end(), [](double v) { return v > 0; }));
            EXPECT_NEAR(high / static_cast<double>(x.size()), duty, 0.001);
        }
}

// N cycles of the sine from a rising zero crossing, then M cycles of
// nothing: away from the edges' band-limiting exact zeros.
TEST(FunctionGeneratorBurst, PlaysNCyclesThenMSilent)
{
    struct Case {
        int on, off;
        double degrees; // the right channel's phase
    };
    for (const Case c : {Case{3, 2, 0}, Case{1, 7, 90}, Case{10, 1, 33.33}}) {
        SCOPED_TRACE(testing::Message() << c.on << "/" << c.off);
        GeneratorSettings s = Shape(GeneratorShape::Sine, 1000, -6);
        s.burst = {true, c.on, c.off};
        s.rightPhaseDegrees = c.degrees;
        FunctionGenerator g(48000);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        constexpr int kPeriod = 48; // samples of a cycle
        const int pattern = (c.on + c.off) * kPeriod, bursts = 20;
        const double half = 0.5 * std::pow(10.0, -6 / 20.0);
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel);
            g.Restart();
            const std::vector<double> x = Channel(g, static_cast<size_t>(pattern * bursts), channel);
            // The right channel's cycles start where its own phase passes 0.
            const double start = channel == 1 && c.degrees > 0 ? (1 - c.degrees / 360) * kPeriod : 0.0;
            const std::vector<double> up = gen_test::RisingCrossings(x, half);
            ASSERT_EQ(up.size(), static_cast<size_t>(c.on * bursts));
            for (int b = 0; b < bursts; ++b)
                for (int j = 0; j < c.on; ++j)
                    // The sine is at half its peak a twelfth into a cycle.
                    EXPECT_NEAR(up[static_cast<size_t>(b * c.on + j)], start + b * pattern + j * kPeriod + 4, 0.02);
            // Away from the edges by the corrections' reach, the silence is exact.
            for (int b = 0; b + 1 < bursts; ++b) {
                const double from = start + b * pattern + c.on * kPeriod + BandLimitedStep::kHalf + 1;
                const double to = start + (b + 1) * pattern - BandLimitedStep::kHalf - 1;
                for (auto i = static_cast<size_t>(std::ceil(from)); static_cast<double>(i) < to; ++i)
                    ASSERT_EQ(x[i], 0.0) << "sample " << i;
            }
        }
    }
}

// A burst switched on while a tone plays starts at a phase 0 after the fade:
// every burst, the first too, has its N whole cycles.
TEST(FunctionGeneratorBurst, SwitchedOnWhilePlayingStartsWithWholeCycles)
{
    for (const double hz : {1000.0, 4999.0, 97.0}) {
        SCOPED_TRACE(hz);
        GeneratorSettings s = Shape(GeneratorShape::Sine, hz, -6);
        FunctionGenerator g(48000);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        g.Restart();
        Channel(g, 1000, 0);
        s.burst = {true, 2, 3};
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        const auto n = static_cast<size_t>(48000 * 20 / hz + 2000);
        const std::vector<double> x = Channel(g, n, 0);
        const std::vector<double> up = gen_test::RisingCrossings(x, 0.5 * std::pow(10.0, -6 / 20.0));
        const double period = 48000 / hz;
        // The tone fades out and stays silent a while (at least kTaps
        // samples): the bursts come after that gap. Crossings a cycle apart
        // belong to one burst.
        size_t first = 1;
        while (first < up.size() && up[first] - up[first - 1] < BandLimitedStep::kTaps)
            ++first;
        std::vector<int> groups;
        for (size_t i = first; i < up.size(); ++i)
            if (i == first || up[i] - up[i - 1] > 1.5 * period)
                groups.push_back(1);
            else
                ++groups.back();
        ASSERT_GE(groups.size(), 3u);
        // The last group may be cut off by the end of the stretch.
        for (size_t i = 0; i + 1 < groups.size(); ++i)
            EXPECT_EQ(groups[i], 2) << "burst " << i;
    }
}

// A periodic noise's own period decides: at the highest level the first check
// lets through, a period that peaks higher is refused, and one that is taken
// is never clipped.
TEST(FunctionGeneratorLevel, PeriodicNoiseIsCheckedAgainstItsOwnPeak)
{
    int taken = 0, refused = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        GeneratorSettings s = Shape(GeneratorShape::PeriodicWhiteNoise, 1000, 0);
        s.left.levelDbfs = s.right.levelDbfs = -20 * std::log10(PeakFactor(GeneratorShape::PeriodicWhiteNoise));
        s.noiseSeed = seed;
        s.periodLength = 65536;
        FunctionGenerator g(48000);
        const GeneratorCheck check = g.Apply(s);
        if (check.problem != GeneratorProblem::None) {
            EXPECT_EQ(check.problem, GeneratorProblem::LevelOverFullScale);
            ++refused;
            continue;
        }
        ++taken;
        g.Restart();
        EXPECT_LT(PeakOf(Channel(g, 65536, 0)), 1.0) << "seed " << seed;
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0) << "no period peaked above 4.5 times its RMS: the check went untried";
}

// Each kind of bad setting is named, with its channel, in both languages,
// and leaves the generator as it was.
TEST(FunctionGeneratorSettings, BadSettingsAreNamedAndChangeNothing)
{
    struct Case {
        const char* what;
        void (*spoil)(GeneratorSettings&);
        GeneratorProblem problem;
        int channel;
        const char* english; // a word the message must hold
    };
    const Case cases[] = {
        {"too low", [](GeneratorSettings& s) { s.left.frequencyHz = 0.99; }, GeneratorProblem::FrequencyOutOfRange, 0,
         "21600.00 Hz"},
        {"too high",
         [](GeneratorSettings& s) {
             s.rightFollowsLeft = false;
             s.right.frequencyHz = 21600.01;
         },
         GeneratorProblem::FrequencyOutOfRange, 1, "21600.00 Hz"},
        {"not a number", [](GeneratorSettings& s) { s.left.dcOffset = std::nan(""); }, GeneratorProblem::NotANumber, 0,
         "number"},
        {"offset",
         [](GeneratorSettings& s) {
             s.right.shape = GeneratorShape::Silence;
             s.right.dcOffset = 1.5;
         },
         GeneratorProblem::OffsetOutOfRange, 1, "offset"},
        {"duty",
         [](GeneratorSettings& s) {
             s.left.shape = GeneratorShape::Square;
             s.left.duty = 0;
         },
         GeneratorProblem::DutyOutOfRange, 0, "duty"},
        {"edge",
         [](GeneratorSettings& s) {
             s.left.shape = GeneratorShape::Pulse;
             s.left.duty = 0.1;
             s.left.edgeWidth = 0.2;
         },
         GeneratorProblem::EdgeOutOfRange, 0, "edge"},
        {"sweep", [](GeneratorSettings& s) { s.sweep = {true, SweepScale::Linear, 20, 30000, 1, false}; },
         GeneratorProblem::SweepOutOfRange, -1, "sweep"},
        {"burst",
         [](GeneratorSettings& s) {
             s.burst = {true, 0, 3};
         },
         GeneratorProblem::BurstOutOfRange, -1, "burst"},
        {"period", [](GeneratorSettings& s) { s.periodLength = 3000; }, GeneratorProblem::PeriodOutOfRange, -1,
         "power of two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorSettings s;
        c.spoil(s);
        FunctionGenerator g(48000);
        const GeneratorCheck check = g.Apply(s);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.channel, c.channel);
        const std::string english = GeneratorProblemText(check, 48000), chinese = GeneratorProblemTextZh(check, 48000);
        EXPECT_NE(english.find(c.english), std::string::npos) << english;
        EXPECT_FALSE(chinese.empty());
        EXPECT_EQ(c.channel == 0, english.rfind("left channel", 0) == 0) << english;
        EXPECT_EQ(c.channel == 1, chinese.rfind("右声道", 0) == 0) << chinese;
        // Still the defaults: a -20 dBFS sine.
        double peak = 0;
        std::vector<double> x = Channel(g, 4800, 0);
        for (double v : x)
            peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, 0.1, 1e-6);
    }
}
