// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneAnalyzer.h"
#include "analysis/VoltLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

// Feeds signals built from known parameters to the tone analysis, the level measurement and the
// conversion to volts, and compares each reading with the value worked out from the same
// parameters. Synthesize makes the float windows for the ToneAnalyzer tests, while the level test
// builds interleaved 16-bit frames and the volt test fills in its levels by hand. Within a test
// one analyser takes window after window, often of another length or rate, so a result must not
// depend on the window before. The threaded test is the exception, with one analyser to each
// thread.
constexpr double kTwoPi = 6.283185307179586;

// One partial of a synthetic signal: amplitude in fractions of full scale.
struct Partial {
    // Frequency is in Hz and phase in radians at sample 0.
    double frequency, amplitude, phase;
};

// The partials summed in double precision, then rounded to float like the
// capture path does; plus a constant and white Gaussian noise of RMS sigma.
std::vector<float> Synthesize(int n, double rate, const std::vector<Partial>& partials, double dc = 0, double sigma = 0,
                              double clip = 2)
{
    // The fixed seed repeats the same noise on each call, so the tolerances of the noise tests do
    // not meet a new signal on each run.
    std::mt19937 random(4321);
    // The distribution requires a positive deviation; the 1.0 only satisfies that, since nothing
    // is drawn from it when sigma is 0.
    std::normal_distribution<double> gauss(0.0, sigma > 0 ? sigma : 1.0);
    std::vector<float> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = dc;
        for (const Partial& p : partials) {
            // Whole cycles are dropped before the sine, so its argument stays small and rounding
            // does not grow along the window: 997.31 Hz at 48000 has run 1361.64 cycles at sample
            // 65535, of which 0.64 is used.
            const double cycles = p.frequency * i / rate;
            v += p.amplitude * std::sin(kTwoPi * (cycles - std::floor(cycles)) + p.phase);
        }
        if (sigma > 0)
            v += gauss(random);
        // Clipping comes last, after the constant and the noise. The default limit of 2 lies above
        // the peaks used here; the overload case passes 1.0 to flatten a sine of 1.2.
        samples[static_cast<size_t>(i)] = static_cast<float>(std::clamp(v, -clip, clip));
    }
    return samples;
}

// A sine with its peak at full scale is 0 dBFS, so 0.5 gives -6.02. The amplitude must be above
// zero for a finite result.
double AmplitudeDbfs(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}

// The frequency must be right to 0.01 Hz although the bins are 0.24 to 1.35 Hz apart, so the
// strongest bin alone is not enough: 997.31 Hz at 48000 from 65536 points falls at bin 1361.66.
TEST(ToneAnalyzer, FrequencyAndLevelOfToneBetweenBins)
{
    struct Case {
        double rate, frequency, amplitude;
        int n;
    };
    const Case cases[] = {
        {48000, 20.37, 0.5, 65536},     {48000, 997.31, 0.5, 65536},   {48000, 1234.5678, 0.01, 32768},
        {48000, 6000.49, 0.9, 32768},   {48000, 19999.71, 0.5, 65536}, {44100, 20.05, 0.7, 32768},
        {44100, 1000.1234, 0.5, 65536}, {44100, 19876.5, 0.3, 32768},  {8000, 20.3, 0.5, 32768},
        {8000, 440.123, 0.5, 65536},    {8000, 3210.987, 0.1, 32768},
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const std::vector<float> samples = Synthesize(c.n, c.rate, {{c.frequency, c.amplitude, 0.3}});
        const ToneReport r = analyzer.Analyze(samples.data(), c.n, c.rate);
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.rate << " from " << c.n);
        EXPECT_EQ(r.status, ToneStatus::Ok);
        EXPECT_TRUE(r.tone);
        EXPECT_NEAR(r.frequencyHz, c.frequency, 0.01);
        EXPECT_NEAR(r.fundamentalDbfs, AmplitudeDbfs(c.amplitude), 0.1);
        // The RMS is a plain fraction of full scale, 0.354 for an amplitude of 0.5; the 1 %
        // allowed is about 0.09 dB, close to the tolerance of the level above.
        EXPECT_NEAR(r.fundamentalRms, c.amplitude / std::sqrt(2.0), c.amplitude * 0.01);
        // A clean tone reads a floor far below what 16-bit input brings (-101 dBFS).
        EXPECT_LT(r.floorDbfs, -130.0);
    }
}

TEST(ToneAnalyzer, HarmonicsDownTo120DbBetweenBins)
{
    struct Case {
        double rate, frequency;
        double harmonicDb[8]; // 0 for none
    };
    // Entry 0 is H2 and entry 7 is H9. Each fundamental is low enough for H9 to stay below half
    // the rate (9 x 2411.13 = 21700 Hz under 24000), so no reading here may be NaN.
    const Case cases[] = {
        {48000, 997.31, {-40, -80, 0, -120, 0, 0, 0, 0}},
        {44100, 1234.567, {-120, -40, -80, 0, 0, 0, -100, 0}},
        {48000, 2411.13, {0, 0, -60, 0, -120, 0, 0, -90}},
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        std::vector<Partial> partials = {{c.frequency, 0.5, 0.1}};
        double harmonicPower = 0;
        for (int h = 2; h <= 9; ++h) {
            const double db = c.harmonicDb[h - 2];
            if (db != 0) {
                // The level is relative to the fundamental's 0.5, so -40 dB adds an amplitude of
                // 0.005 and -120 dB one of 5e-7.
                partials.push_back({h * c.frequency, 0.5 * std::pow(10.0, db / 20.0), 0.7 * h});
                // Distortion adds up as power ratios: the first case sums 1e-4, 1e-8 and 1e-12,
                // which makes a THD of just above -40 dB, or 1.00005 %.
                harmonicPower += std::pow(10.0, db / 10.0);
            }
        }
        const std::vector<float> samples = Synthesize(65536, c.rate, partials);
        const ToneReport r = analyzer.Analyze(samples.data(), 65536, c.rate);
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.rate);
        ASSERT_EQ(r.status, ToneStatus::Ok);
        EXPECT_NEAR(r.frequencyHz, c.frequency, 0.01);
        for (int h = 2; h <= 9; ++h) {
            const double db = c.harmonicDb[h - 2];
            if (db != 0)
                EXPECT_NEAR(r.harmonicDb[h - 2], db, 0.1) << "H" << h;
            else
                EXPECT_LT(r.harmonicDb[h - 2], -140.0) << "H" << h; // nothing leaks into an absent harmonic
        }
        EXPECT_NEAR(r.thdDb, 10.0 * std::log10(harmonicPower), 0.1);
        EXPECT_NEAR(r.thdPercent, 100.0 * std::sqrt(harmonicPower), 0.01 * 100.0 * std::sqrt(harmonicPower));
        // Without noise, THD+N is the distortion.
        EXPECT_NEAR(r.thdnDb, r.thdDb, 0.1);
        EXPECT_DOUBLE_EQ(r.sinadDb, -r.thdnDb);
    }
}

// At the rates beside 48000 Hz, on float samples as a 32-bit float capture
// brings them: harmonics down to 150 dB under a -6 dBFS tone, and the
// frequency from 20 Hz to 0.45 of the rate.
TEST(ToneAnalyzer, HarmonicsDownTo150DbAndTheFrequencyToTheTopOfHighRates)
{
    struct Case {
        double rate, frequency;
        double harmonicDb[2]; // H2 and H3
    };
    const Case cases[] = {
        {96000, 997.31, {-150, -140}},
        {192000, 1234.567, {-140, -150}},
        {96000, 13011.7, {-150, -150}},
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const double a = 0.5;
        std::vector<Partial> partials = {{c.frequency, a, 0.1}};
        for (int h = 2; h <= 3; ++h)
            partials.push_back({h * c.frequency, a * std::pow(10.0, c.harmonicDb[h - 2] / 20.0), 0.7 * h});
        const int n = ToneAnalyzer::WindowFor(c.rate);
        const std::vector<float> samples = Synthesize(n, c.rate, partials);
        const ToneReport r = analyzer.Analyze(samples.data(), n, c.rate);
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.rate);
        ASSERT_EQ(r.status, ToneStatus::Ok);
        EXPECT_NEAR(r.frequencyHz, c.frequency, 0.01);
        for (int h = 2; h <= 3; ++h)
            EXPECT_NEAR(r.harmonicDb[h - 2], c.harmonicDb[h - 2], 0.2) << "H" << h;
    }
    for (const double rate : {88200.0, 96000.0, 176400.0, 192000.0}) {
        // The window as long in time as at 48000 Hz.
        const int n = ToneAnalyzer::WindowFor(rate);
        EXPECT_GE(n / rate, 65536 / 48000.0);
        for (const double frequency : {20.0, 20.37, 0.45 * rate - 0.31, 0.45 * rate}) {
            const std::vector<float> samples = Synthesize(n, rate, {{frequency, 0.5, 0.3}});
            const ToneReport r = analyzer.Analyze(samples.data(), n, rate);
            SCOPED_TRACE(testing::Message() << frequency << " Hz at " << rate);
            EXPECT_EQ(r.status, ToneStatus::Ok);
            EXPECT_NEAR(r.frequencyHz, frequency, 0.01);
        }
    }
}

TEST(ToneAnalyzer, ToneInWhiteNoise)
{
    // -6.02 dBFS tone (mean square 0.125) in noise of RMS 1e-3 (mean square
    // 1e-6) and a -40 dB second harmonic.
    struct Case {
        double rate, frequency;
        int n;
    };
    const Case cases[] = {{48000, 1000.37, 65536}, {44100, 3456.78, 65536}, {48000, 523.25, 32768}};
    // The harmonic has a hundredth of the tone's amplitude, hence 1e-4 of its power: 1.25e-5, more
    // than twelve times the noise.
    const double sigma = 1e-3, toneMs = 0.125, h2Ms = toneMs * 1e-4;
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const std::vector<float> samples =
            Synthesize(c.n, c.rate, {{c.frequency, 0.5, 0.2}, {2 * c.frequency, 0.5e-2, 1.0}}, 0, sigma);
        const ToneReport r = analyzer.Analyze(samples.data(), c.n, c.rate);
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.rate);
        ASSERT_EQ(r.status, ToneStatus::Ok);
        EXPECT_NEAR(r.frequencyHz, c.frequency, 0.01);
        // The harmonic does not count as noise here: 0.125 / 1e-6 is 50.97 dB.
        EXPECT_NEAR(r.snrDb, 10.0 * std::log10(toneMs / (sigma * sigma)), 0.2);
        // THD+N takes in both: (1e-6 + 1.25e-5) / 0.125 = 1.08e-4, or -39.67 dB.
        EXPECT_NEAR(r.thdnDb, 10.0 * std::log10((sigma * sigma + h2Ms) / toneMs), 0.2);
        // The factor 2 refers the noise to a full-scale sine, whose mean square is 0.5: 1e-6 / 0.5
        // gives -56.99 dBFS.
        EXPECT_NEAR(r.floorDbfs, 10.0 * std::log10(2 * sigma * sigma), 0.2);
        // H2 reads with the noise of its lobe, here 44 dB below it.
        EXPECT_NEAR(r.harmonicDb[0], -40.0, 0.1);
    }
}

TEST(ToneAnalyzer, HarmonicsAboveHalfTheRateAreNotANumber)
{
    // 7000 Hz at 44100: H3 (21000 Hz) is below 22050 Hz, H4 above.
    const std::vector<float> samples = Synthesize(65536, 44100, {{7000.3, 0.5, 0}, {21000.9, 0.005, 0}});
    ToneAnalyzer analyzer;
    const ToneReport r = analyzer.Analyze(samples.data(), 65536, 44100);
    ASSERT_EQ(r.status, ToneStatus::Ok);
    EXPECT_NEAR(r.harmonicDb[1], -40.0, 0.1);
    // H2 at 14000.6 Hz is absent from the signal but within the band, so it must read as a number;
    // NaN is kept for what cannot be measured.
    EXPECT_FALSE(std::isnan(r.harmonicDb[0]));
    for (int h = 4; h <= 9; ++h)
        EXPECT_TRUE(std::isnan(r.harmonicDb[h - 2])) << "H" << h;
    // H3 alone makes the THD, 0.005 / 0.5 = -40 dB. A NaN harmonic let into the sum would make
    // this NaN too.
    EXPECT_NEAR(r.thdDb, -40.0, 0.1);
}

// The harmonics below half the rate are counted: none above a quarter of
// it, where THD means nothing. In noise, a harmonic that is not there reads
// the noise of its lobe, under the floor a harmonic must clear to be read
// as a level; one 40 dB above the noise clears it.
TEST(ToneAnalyzer, HarmonicsInBandAndTheFloorTheyMustClear)
{
    struct Case {
        double rate, frequency;
        int inBand;
    };
    const Case cases[] = {{48000, 1000.3, 8}, {44100, 7000.3, 2}, {48000, 9000.7, 1}, {48000, 12345.6, 0}};
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        // H2 where it lies in the band (beyond, it would fold back as noise).
        std::vector<Partial> partials = {{c.frequency, 0.5, 0.2}};
        if (c.inBand > 0)
            partials.push_back({2 * c.frequency, 0.5e-2, 1.0});
        const std::vector<float> samples = Synthesize(65536, c.rate, partials, 0, 1e-3);
        const ToneReport r = analyzer.Analyze(samples.data(), 65536, c.rate);
        ASSERT_EQ(r.status, ToneStatus::Ok);
        EXPECT_EQ(r.harmonicsInBand, c.inBand);
        for (int h = 2; h <= 9; ++h)
            EXPECT_EQ(std::isnan(r.harmonicDb[h - 2]), h > 1 + c.inBand) << "H" << h;
        // The noise of 1e-3 RMS is 44 dB below H2's -40 dB within a lobe.
        EXPECT_NEAR(r.harmonicFloorDb, -84.0 + 3.0, 1.5);
        if (c.inBand >= 2) {
            EXPECT_GT(r.harmonicDb[0], r.harmonicFloorDb);
            EXPECT_LT(r.harmonicDb[1], r.harmonicFloorDb);
        }
    }
}

TEST(ToneAnalyzer, StatusOfSilenceNoiseDcAndClipping)
{
    const int n = 65536;
    const double rate = 48000;
    struct Case {
        const char* name;
        std::vector<float> samples;
        ToneStatus status;
        bool tone;
    };
    // The checks after the loop pick cases 0, 1 and 3 by index, so a new case belongs at the end.
    // The quiet tone has half the noise's total power (5e-9 against 1e-8) and must still be found,
    // because the noise spreads over the whole spectrum.
    const Case cases[] = {
        {"silence", std::vector<float>(n, 0.0f), ToneStatus::NoSignal, false},
        {"noise", Synthesize(n, rate, {}, 0, 1e-3), ToneStatus::NoSignal, false},
        {"dc", Synthesize(n, rate, {}, 0.25), ToneStatus::NoSignal, false},
        {"tone on dc", Synthesize(n, rate, {{1000.3, 0.1, 0}}, 0.25), ToneStatus::Ok, true},
        {"quiet tone in noise", Synthesize(n, rate, {{1000.3, 1e-4, 0}}, 0, 1e-4), ToneStatus::Ok, true},
        {"clipped", Synthesize(n, rate, {{1000.3, 1.2, 0}}, 0, 0, 1.0), ToneStatus::Overload, true},
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const ToneReport r = analyzer.Analyze(c.samples.data(), n, rate);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.tone, c.tone);
        EXPECT_FALSE(std::isnan(r.floorDbfs));
        if (!c.tone) {
            EXPECT_EQ(r.frequencyHz, 0.0);
        }
    }
    // The tone on DC reads as without it; the floor of noise is its level.
    EXPECT_NEAR(analyzer.Analyze(cases[3].samples.data(), n, rate).fundamentalDbfs, AmplitudeDbfs(0.1), 0.01);
    EXPECT_NEAR(analyzer.Analyze(cases[1].samples.data(), n, rate).floorDbfs, 10.0 * std::log10(2e-6), 0.2);
    // Exact zeros have no power at all, so the floor is minus infinity and not merely a very low
    // number.
    EXPECT_EQ(analyzer.Analyze(cases[0].samples.data(), n, rate).floorDbfs, -INFINITY);
}

TEST(ToneAnalyzer, InvalidWindowsGiveNoSignal)
{
    const std::vector<float> tone = Synthesize(65536, 48000, {{1000.3, 0.5, 0}});
    std::vector<float> withNan = tone;
    withNan[100] = NAN;
    ToneAnalyzer analyzer;
    // The unchanged window passes first, so each refusal below comes from the one thing changed.
    EXPECT_EQ(analyzer.Analyze(tone.data(), 65536, 48000).status, ToneStatus::Ok);
    // In turn: a length that is no power of two, a power of two that is too short, no samples, a
    // zero rate, a NaN rate and a single NaN sample. The analyser has just reported a good tone,
    // which must not show through in these reports.
    for (const ToneReport& r :
         {analyzer.Analyze(tone.data(), 50000, 48000), analyzer.Analyze(tone.data(), 2048, 48000),
          analyzer.Analyze(nullptr, 65536, 48000), analyzer.Analyze(tone.data(), 65536, 0),
          analyzer.Analyze(tone.data(), 65536, NAN), analyzer.Analyze(withNan.data(), 65536, 48000)}) {
        EXPECT_EQ(r.status, ToneStatus::NoSignal);
        EXPECT_FALSE(r.tone);
    }
}

// A sample that is not finite anywhere in the window, even where the window
// is all but zero, gives no figures at all: the floor is -inf, not NaN.
TEST(ToneAnalyzer, SampleNotFiniteGivesNoFigures)
{
    const std::vector<float> tone = Synthesize(32768, 48000, {{1000.3, 0.5, 0}});
    struct Case {
        size_t at;
        float value;
    };
    const Case cases[] = {{0, NAN}, {100, INFINITY}, {16384, -INFINITY}, {32767, NAN}};
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        std::vector<float> x = tone;
        x[c.at] = c.value;
        const ToneReport r = analyzer.Analyze(x.data(), 32768, 48000);
        EXPECT_EQ(r.status, ToneStatus::NoSignal) << c.at;
        EXPECT_FALSE(r.tone) << c.at;
        EXPECT_EQ(r.floorDbfs, -INFINITY) << c.at;
        EXPECT_EQ(r.frequencyHz, 0.0) << c.at;
    }
    // The same analyser goes on to read a good window right.
    EXPECT_EQ(analyzer.Analyze(tone.data(), 32768, 48000).status, ToneStatus::Ok);
}

TEST(ToneAnalyzer, AnalyzersOnSeveralThreadsPlanAtOnce)
{
    // Each thread's analyser plans its first transform while the others do.
    const int lengths[] = {65536, 32768, 16384, 8192};
    // The windows are complete before the first thread starts and are only read afterwards, so the
    // threads share them without a lock.
    std::vector<std::vector<float>> windows;
    for (int n : lengths)
        windows.push_back(Synthesize(n, 48000, {{1000.3, 0.5, 0}}));
    double frequencies[4] = {};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it; each thread writes only
    // its own entry of frequencies, read after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ToneAnalyzer analyzer;
            frequencies[t] = analyzer.Analyze(windows[t].data(), lengths[t], 48000).frequencyHz;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_NEAR(frequencies[t], 1000.3, 0.01) << lengths[t];
}

TEST(MeasureLevels, LevelsOfKnownSignals)
{
    // 4800 frames at 48000 Hz: a 1000 Hz sine of amplitude 16384 on the left
    // (100 whole periods), a constant on the right.
    struct Case {
        int16_t constant;
        int channel;
        double rmsDbfs, peakDbfs, dcDbfs, min, max;
        bool overload;
    };
    const double halfSine = 20 * std::log10(0.5); // -6.02 dB
    const double minusInf = -INFINITY;
    const Case cases[] = {
        {-8192, 0, halfSine, halfSine, minusInf, -0.5, 0.5, false},
        {-8192, 1, 20 * std::log10(0.25 * std::sqrt(2.0)), 20 * std::log10(0.25),
         20 * std::log10(0.25 * std::sqrt(2.0)), -0.25, -0.25, false},
        {32767, 1, 20 * std::log10(32767 / 32768.0 * std::sqrt(2.0)), 20 * std::log10(32767 / 32768.0),
         20 * std::log10(32767 / 32768.0 * std::sqrt(2.0)), 32767 / 32768.0, 32767 / 32768.0, true},
        {-32768, 1, 20 * std::log10(std::sqrt(2.0)), 0.0, 20 * std::log10(std::sqrt(2.0)), -1.0, -1.0, true},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> frames(2 * 4800);
        for (int f = 0; f < 4800; ++f) {
            frames[2 * f] = static_cast<int16_t>(std::lround(16384 * std::sin(kTwoPi * f / 48.0)));
            frames[2 * f + 1] = c.constant;
        }
        const ChannelLevels levels = MeasureLevels(frames.data(), 4800, c.channel);
        SCOPED_TRACE(testing::Message() << c.constant << " channel " << c.channel);
        EXPECT_NEAR(levels.rmsDbfs, c.rmsDbfs, 0.001);
        EXPECT_NEAR(levels.peakDbfs, c.peakDbfs, 1e-9);
        if (std::isinf(c.dcDbfs))
            EXPECT_LT(levels.dcDbfs, -120.0);
        else
            EXPECT_NEAR(levels.dcDbfs, c.dcDbfs, 1e-9);
        EXPECT_DOUBLE_EQ(levels.min, c.min);
        EXPECT_DOUBLE_EQ(levels.max, c.max);
        EXPECT_EQ(levels.overload, c.overload);
    }
    const ChannelLevels silence = MeasureLevels(static_cast<const int16_t*>(nullptr), 10, 0);
    EXPECT_EQ(silence.rms, 0.0);
    EXPECT_EQ(silence.rmsDbfs, -INFINITY);
}

// A DC offset under a tone that is no whole number of periods of the
// stretch: a quarter second at 48000 Hz, tones from just past the window's
// main lobe (28 Hz) up. A plain mean let up to A / (pi f T) in: 5 dB off at
// 1 kHz for DC 0.001 under a tone of 0.5.
TEST(MeasureLevels, DcReadsWithoutTheToneLeakingIn)
{
    constexpr size_t kFrames = 12000;
    for (const double hz : {30.7, 101.3, 440.7, 1001.3, 12345.6}) {
        for (const double dc : {0.001, -0.0003}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, DC " << dc);
            std::vector<int16_t> frames(2 * kFrames);
            for (size_t f = 0; f < kFrames; ++f)
                frames[2 * f] =
                    static_cast<int16_t>(std::lround(32768 * (dc + 0.5 * std::sin(kTwoPi * hz * f / 48000.0 + 0.3))));
            const ChannelLevels levels = MeasureLevels(frames.data(), kFrames, 0);
            EXPECT_NEAR(levels.dcDbfs, 20 * std::log10(std::fabs(dc) * std::sqrt(2.0)), 0.1);
            EXPECT_EQ(levels.dc > 0, dc > 0);
        }
    }
}

TEST(VoltLevels, CalibratedInputInVolts)
{
    ChannelLevels levels;
    levels.rms = 0.5 / std::sqrt(2.0); // a half-scale sine
    levels.min = -0.5;
    levels.max = 0.25;
    levels.dc = -0.125;
    Calibration calibration;
    // Without a calibrated full-scale voltage there is no result, rather than a zero one.
    EXPECT_FALSE(InputVoltLevels(levels, calibration));
    calibration.inputVrmsAtFullScale = 2.0; // 2 V RMS at 0 dBFS
    const std::optional<VoltLevels> volts = InputVoltLevels(levels, calibration);
    ASSERT_TRUE(volts);
    EXPECT_NEAR(volts->vrms, 1.0, 1e-12);
    // Full scale is 2 V RMS for a sine, so a sample of 1.0 stands for 2 x sqrt(2) = 2.83 V. The
    // span from -0.5 to 0.25 is 2.12 V and the DC of -0.125 is -0.354 V.
    EXPECT_NEAR(volts->vpp, 0.75 * 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(volts->dc, -0.125 * 2.0 * std::sqrt(2.0), 1e-12);
}

} // namespace

// The newest part of a window read at the tone the whole window holds: the
// frequency as a whole analysis of it reads it while the tone stays, and no
// answer once the tone has changed, so that the page then analyses afresh.
TEST(ToneAnalyzer, FrequencyNearReadsAToneThatStaysAndNotOneThatChanged)
{
    const int n = 32768;
    const double rate = 48000;
    struct Case {
        double wholeHz, wholeAmplitude; // what the whole window read
        double hz, amplitude;           // what the newest samples hold
        double sigma;                   // their noise
        bool answer;                    // whether FrequencyNear answers
    };
    const Case cases[] = {
        {997.3, 0.5, 997.3, 0.5, 1e-4, true},                // steady, between bins
        {1000.0, 0.1, 1000.0, 0.1, 0, true},                 // on a bin
        {19999.9, 0.3, 19999.9, 0.3, 1e-5, true},            // high up
        {60.0 + 1 / 3.0, 0.5, 60.0 + 1 / 3.0, 0.5, 0, true}, // low down
        {1000.0, 0.5, 1000.5, 0.5, 1e-5, true},              // moved by a third of a bin: still read right
        {1000.0, 0.5, 1003.0, 0.5, 0, false},                // moved by two bins
        {1000.0, 0.5, 1001.2, 0.6, 0, true},                 // moved by 0.8 bin, onto the bin read: read right
        {1000.0, 0.5, 999.2, 0.6, 0, false},        // moved by 0.55 bin away from it, louder to make up for the window
        {1000.0, 0.5, 5000.0, 0.5, 0, false},       // another tone
        {1000.0, 0.5, 1000.0, 0.1, 0, false},       // 14 dB weaker
        {1000.0, 0.5, 1000.0, 0.5 * 1.5, 0, false}, // 3.5 dB stronger
        {1000.0, 0.5, 1000.0, 0.0, 1e-4, false},    // gone, noise only
    };
    ToneAnalyzer analyzer;
    for (const Case& c : cases) {
        const std::vector<float> x = Synthesize(n, rate, {{c.hz, c.amplitude, 0.7}}, 0, c.sigma);
        const std::optional<double> hz =
            analyzer.FrequencyNear(x.data(), n, rate, c.wholeHz, c.wholeAmplitude / std::sqrt(2.0));
        ASSERT_EQ(hz.has_value(), c.answer) << c.wholeHz << " Hz then " << c.hz << " Hz at " << c.amplitude;
        if (!hz)
            continue;
        EXPECT_NEAR(*hz, c.hz, 0.01) << c.hz;
        EXPECT_NEAR(*hz, analyzer.Analyze(x.data(), n, rate).frequencyHz, 0.01) << c.hz;
    }
    // Nothing to read: not finite, silence, no tone given.
    std::vector<float> x = Synthesize(n, rate, {{1000.0, 0.5, 0}});
    x[n / 2] = NAN;
    EXPECT_FALSE(analyzer.FrequencyNear(x.data(), n, rate, 1000.0, 0.35));
    const std::vector<float> silence(static_cast<size_t>(n), 0.0f);
    EXPECT_FALSE(analyzer.FrequencyNear(silence.data(), n, rate, 1000.0, 0.35));
    EXPECT_FALSE(analyzer.FrequencyNear(x.data(), n, rate, 0.0, 0.35));
    EXPECT_FALSE(analyzer.FrequencyNear(x.data(), 5000, rate, 1000.0, 0.35));
}
