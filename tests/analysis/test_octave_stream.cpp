// SPDX-License-Identifier: GPL-3.0-or-later
// The octave-band Leq of a stream against analytic levels: a sine reads its
// level in its band (weighted by the standard's table) and little in the
// next, a microphone's calibration takes its deviation off, and how the
// samples come in chunks changes nothing. That noise reads as its spectrum
// says is the bands' own (tests/analysis/test_octave_bands.cpp).
#include "analysis/OctaveStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Fraction = OctaveBands::Fraction;
constexpr double kRate = 48000;

std::vector<float> Sine(size_t n, double dHz, double dAmplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(dAmplitude * std::sin(2 * M_PI * dHz * static_cast<double>(i) / kRate + 0.3));
    return x;
}

OctaveMeter::Settings Bands(Fraction fraction, Weighting weighting, double dSeconds = 0)
{
    OctaveMeter::Settings s;
    s.fraction = fraction;
    s.weighting = weighting;
    s.leqSeconds = dSeconds;
    return s;
}

size_t BandAt(const OctaveBands& bands, double dHz)
{
    const auto& b = bands.Bands();
    for (size_t i = 0; i < b.size(); ++i)
        if (dHz >= b[i].lowHz && dHz < b[i].highHz)
            return i;
    return b.size();
}

TEST(OctaveStreamTest, ASineReadsItsWeightedLevelInItsBandAndLittleBeside)
{
    // IEC 61672-1's table of weightings at the mid frequencies, dB.
    struct Case {
        double hz;
        Weighting weighting;
        double tableDb;
    } const cases[] = {{1000, Weighting::Z, 0.0},
                       {100, Weighting::Z, 0.0},
                       {10000, Weighting::Z, 0.0},
                       {100, Weighting::A, -19.1},
                       {100, Weighting::C, -0.3},
                       {10000, Weighting::A, -2.5},
                       {1000 / std::pow(10.0, 1.5), Weighting::A, -39.4}};
    for (const Case& c : cases) {
        OctaveStream meter(Bands(Fraction::Third, c.weighting), kRate);
        const std::vector<float> x = Sine(OctaveStream::kSize * 3, c.hz, 0.1); // -20 dBFS
        meter.Push(x.data(), x.size());
        // The transforms stand for the samples they span together.
        ASSERT_EQ(meter.Transforms(), 5);
        EXPECT_DOUBLE_EQ(meter.Meter().Elapsed(), 3.0 * OctaveStream::kSize / kRate);
        const std::vector<double> db = meter.Meter().BandDb();
        const size_t band = BandAt(*meter.Meter().Bands(), c.hz);
        ASSERT_LT(band, db.size()) << c.hz;
        // The table rounds to 0.1 dB.
        EXPECT_NEAR(db[band], -20 + c.tableDb, 0.06) << c.hz << " Hz";
        EXPECT_NEAR(meter.Meter().OverallDb(), -20 + c.tableDb, 0.06) << c.hz << " Hz";
        EXPECT_LT(db[band + 1], -20 + c.tableDb - 25) << c.hz << " Hz";
        EXPECT_LT(db[band - 1], -20 + c.tableDb - 25) << c.hz << " Hz";
    }
}

TEST(OctaveStreamTest, AMicrophonesDeviationIsTakenOff)
{
    // +6 dB around 1 kHz, 0 dB an octave away on either side.
    const MicCalibration mic({{20, 0, 0}, {500, 0, 0}, {1000, 6, 0}, {2000, 0, 0}, {20000, 0, 0}}, false, {});
    OctaveStream plain(Bands(Fraction::Third, Weighting::Z), kRate);
    OctaveStream corrected(Bands(Fraction::Third, Weighting::Z), kRate, mic);
    for (double hz : {1000.0, 250.0}) {
        const std::vector<float> x = Sine(OctaveStream::kSize * 2, hz, 0.1);
        plain.Reset();
        corrected.Reset();
        plain.Push(x.data(), x.size());
        corrected.Push(x.data(), x.size());
        const size_t band = BandAt(*plain.Meter().Bands(), hz);
        const double drop = plain.Meter().BandDb()[band] - corrected.Meter().BandDb()[band];
        EXPECT_NEAR(drop, mic.CorrectionDb(hz), 0.02) << hz << " Hz";
    }
}

TEST(OctaveStreamTest, ChunksAndTheLeqsTimeChangeNothingButWhatIsAveraged)
{
    const std::vector<float> x = Sine(OctaveStream::kSize * 4 + 1234, 440, 0.3);
    OctaveStream whole(Bands(Fraction::Octave, Weighting::A), kRate);
    whole.Push(x.data(), x.size());
    OctaveStream pieces(Bands(Fraction::Octave, Weighting::A), kRate);
    for (size_t at = 0; at < x.size(); at += 1000)
        pieces.Push(x.data() + at, std::min<size_t>(1000, x.size() - at));
    ASSERT_EQ(whole.Transforms(), 7);
    EXPECT_EQ(pieces.Transforms(), whole.Transforms());
    const std::vector<double> a = whole.Meter().BandDb(), b = pieces.Meter().BandDb();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_DOUBLE_EQ(a[i], b[i]) << i;

    // A Leq of 2 s takes the first transforms' worth and then holds, a
    // louder tone afterwards or not; samples that are not finite are silence.
    OctaveStream timed(Bands(Fraction::Octave, Weighting::Z, 2.0), kRate);
    timed.Push(x.data(), x.size());
    const std::vector<float> loud = Sine(OctaveStream::kSize * 2, 440, 0.9);
    timed.Push(loud.data(), loud.size());
    EXPECT_TRUE(timed.Meter().Complete());
    EXPECT_NEAR(timed.Meter().OverallDb(), 20 * std::log10(0.3), 0.05);
    OctaveStream broken(Bands(Fraction::Octave, Weighting::Z), kRate);
    std::vector<float> holes = x;
    holes[5000] = NAN;
    holes[9000] = INFINITY;
    broken.Push(holes.data(), holes.size());
    EXPECT_TRUE(std::isfinite(broken.Meter().OverallDb()));
}

} // namespace
