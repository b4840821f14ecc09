// SPDX-License-Identifier: GPL-3.0-or-later
// The band-limited shapes: nothing folds back above -100 dBFS, and every
// harmonic below 0.4 of the rate has the shape's Fourier amplitude.
#include "tests/audio/GeneratorSignals.h"

#include "audio/FunctionGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

namespace {

using gen_test::Spectrum;

// The normalised sinc, with zeros at the whole numbers other than 0; x = 0 needs its own branch
// because the quotient would be 0/0. For a pulse with edge 0.02 the first zero falls at harmonic
// 50.
double Sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// The Fourier amplitude of harmonic k of the ideal shape at unit level.
double Fourier(GeneratorShape shape, int k, double duty, double edge)
{
    const double pi = std::numbers::pi;
    switch (shape) {
    case GeneratorShape::Square:
        // Only the magnitude matters to the comparison, so the sine's sign is dropped. At duty 0.5
        // the even harmonics vanish and the odd ones are 4/(pi k); at duty 0.2 harmonics 5, 10 and
        // 15 vanish, but for rounding.
        return 4 / (pi * k) * std::abs(std::sin(pi * k * duty));
    case GeneratorShape::Sawtooth:
        return 2 / (pi * k);
    case GeneratorShape::Triangle:
        return k % 2 ? 8 / (pi * pi * k * k) : 0.0;
    case GeneratorShape::Pulse:
        // A square of the duty whose edges are smoothed by a box of the edge's width.
        return 4 / (pi * k) * std::abs(std::sin(pi * k * duty)) * std::abs(Sinc(k * edge));
    // A sine has its fundamental alone. Any shape without a case above would be judged as a sine
    // too.
    default:
        return k == 1 ? 1.0 : 0.0;
    }
}

// The duty and edge are handed to the generator for each shape, but the expected series uses the
// duty for Square and Pulse only, and the edge for Pulse only.
struct CleanCase {
    const char* name;
    GeneratorShape shape;
    double hz;
    double rate;
    double duty = 0.5;
    double edge = 0.05;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name rather
// than the struct's bytes.
void PrintTo(const CleanCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandLimited : public ::testing::TestWithParam<CleanCase> {};

TEST_P(BandLimited, NothingFoldsBackAndHarmonicsFollowTheSeries)
{
    const CleanCase& c = GetParam();
    constexpr double kLevel = -3.5;
    GeneratorSettings s;
    s.left.shape = c.shape;
    s.left.frequencyHz = c.hz;
    s.left.levelDbfs = kLevel;
    s.left.duty = c.duty;
    s.left.edgeWidth = c.edge;
    FunctionGenerator g(c.rate);
    // A refused Apply keeps the old settings, so going on would measure the default sine.
    ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
    g.Restart();
    constexpr int kN = 1 << 17;
    const Spectrum spectrum(gen_test::Channel(g, kN, 0, 4096));
    const double binHz = c.rate / kN;
    const double amplitude = std::pow(10.0, kLevel / 20);

    // Bins within the main lobe of a harmonic (or of DC) are the signal's;
    // every other bin holds what folded back.
    std::vector<bool> harmonic(static_cast<size_t>(spectrum.Bins()), false);
    // Starts at 0 to cover DC and runs a lobe past half the rate, since a harmonic just above it
    // still leaks into the top bins. Multiples the shape lacks are marked too; the second loop
    // tests those below 0.4 of the rate.
    for (int k = 0; k * c.hz <= c.rate / 2 + Spectrum::kLobe * binHz; ++k) {
        // Seldom a whole number: 997.3 Hz at 48 kHz lies at bin 2723.29. The cast cuts that to
        // 2723, hence the extra bin on the upper side.
        const double bin = k * c.hz / binHz;
        for (int b = static_cast<int>(bin) - Spectrum::kLobe; b <= static_cast<int>(bin) + Spectrum::kLobe + 1; ++b)
            if (b >= 0 && b < spectrum.Bins())
                harmonic[static_cast<size_t>(b)] = true;
    }
    double worst = -400;
    int worstBin = 0;
    for (int b = 0; b < spectrum.Bins(); ++b)
        if (!harmonic[static_cast<size_t>(b)]) {
            // The tiny addend keeps the logarithm finite: an empty bin reads -600 dB, below the
            // starting value of worst.
            const double db = 20 * std::log10(spectrum.BinAmplitude(b) + 1e-30);
            if (db > worst) {
                worst = db;
                worstBin = b;
            }
        }
    EXPECT_LT(worst, -100.0) << "at " << worstBin * binHz << " Hz";

    // Fundamentals at or above the limit, such as 21600 Hz at 48 kHz (limit 19200 Hz), skip this
    // loop and get the fold-back check alone.
    for (int k = 1; k * c.hz < 0.4 * c.rate; ++k) {
        const double expected = amplitude * Fourier(c.shape, k, c.duty, c.edge);
        const double measured = spectrum.ToneAmplitude(k * c.hz / binHz);
        // 1e-5 is -100 dBFS. An absent harmonic has no usable ratio to its expected amplitude, so
        // it must instead stay below that absolute limit.
        if (expected > 1e-5)
            EXPECT_NEAR(20 * std::log10(measured / expected), 0.0, 0.1) << "harmonic " << k;
        else
            EXPECT_LT(20 * std::log10(measured + 1e-30), -100.0) << "harmonic " << k;
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, BandLimited,
                         ::testing::Values(CleanCase{"SquareLow", GeneratorShape::Square, 997.3, 48000},
                                           CleanCase{"SquareHigh", GeneratorShape::Square, 15013.7, 48000},
                                           // The 5th harmonic just under half the rate, the 7th folds to just under it.
                                           CleanCase{"SquareAroundHalf", GeneratorShape::Square, 4797.0, 48000},
                                           CleanCase{"SquareDuty", GeneratorShape::Square, 1234.56, 48000, 0.2},
                                           CleanCase{"SquareFast", GeneratorShape::Square, 38397.1, 192000},
                                           CleanCase{"SquareSlow192k", GeneratorShape::Square, 220.0, 192000, 0.37},
                                           CleanCase{"Sawtooth", GeneratorShape::Sawtooth, 1500.25, 48000},
                                           // The 5th harmonic just past half the rate.
                                           CleanCase{"SawtoothAroundHalf", GeneratorShape::Sawtooth, 4801.0, 48000},
                                           CleanCase{"Sawtooth44k", GeneratorShape::Sawtooth, 19800.0, 44100},
                                           CleanCase{"Sawtooth192k", GeneratorShape::Sawtooth, 15000.0, 192000},
                                           CleanCase{"Triangle", GeneratorShape::Triangle, 3333.33, 48000},
                                           CleanCase{"TriangleHigh", GeneratorShape::Triangle, 21000.0, 48000},
                                           CleanCase{"Triangle192k", GeneratorShape::Triangle, 60000.0, 192000},
                                           CleanCase{"Pulse", GeneratorShape::Pulse, 2000.0, 48000, 0.3, 0.02},
                                           CleanCase{"PulseNarrow192k", GeneratorShape::Pulse, 7001.0, 192000, 0.1,
                                                     0.01},
                                           CleanCase{"SineTop", GeneratorShape::Sine, 21600.0, 48000}),
                         [](const ::testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

} // namespace
