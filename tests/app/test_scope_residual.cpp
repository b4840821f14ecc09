// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's residual without the window: a tone with known
// harmonics and noise in the acquisition's history, sweeps cut out of it
// where the tone is steady and where it starts or changes level.
#include "app/instruments/ScopeResidual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kHz = 997.3;
constexpr double kH2 = 1e-3, kH3 = 4e-4, kNoise = 2e-5;

// Silence up to frame nStart, then the tone at amplitude dBefore, from
// frame nStep on at dAfter; left channel only, in 16-bit steps. Its
// harmonics and noise alone, as fractions of full scale, into rTruth.
std::vector<float> Frames(int nFrames, int nStart, int nStep, double dBefore, double dAfter,
                          std::vector<double>& rTruth)
{
    rTruth.assign(static_cast<size_t>(nFrames), 0.0);
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, kNoise);
    std::vector<float> frames(2 * static_cast<size_t>(nFrames));
    for (int i = nStart; i < nFrames; ++i) {
        const double a = i < nStep ? dBefore : dAfter;
        const double cycles = kHz * i / kRate;
        const double phase = 2 * M_PI * (cycles - std::floor(cycles));
        const double rest = kH2 * std::sin(2 * phase + 0.4) + kH3 * std::sin(3 * phase + 1.1) + gauss(random);
        rTruth[static_cast<size_t>(i)] = rest;
        frames[2 * static_cast<size_t>(i)] = static_cast<float>((a * std::sin(phase) + rest) * 32768.0);
    }
    return frames;
}

TEST(ScopeResidualTest, ASteadyToneLeavesItsDistortionAndNoiseAndAChangeLeavesNothing)
{
    const int nFrames = 3 * kRate, nStart = kRate / 2, nStep = 2 * kRate;
    std::vector<double> truth;
    const std::vector<float> frames = Frames(nFrames, nStart, nStep, 0.5, 0.45, truth);
    CScopeAcquisition acquisition;
    for (int f = 0; f < nFrames; f += 1024)
        acquisition.Push(frames.data() + 2 * f, std::min(1024, nFrames - f), kRate, 480, 0.5,
                         CScopeAcquisition::Mode::Normal);
    struct Case {
        const char* pszWhere;
        double start, span; // frames
        bool steady;
    };
    const Case cases[] = {
        {"1 ms/div a second into the tone", nStart + kRate, 480, true},
        {"10 ms/div before the step", nStep - 0.5 * kRate, 4800, true},
        {"100 ms/div longer than the least fit", nStart + 0.3 * kRate, 48000, true},
        {"just after the tone starts", nStart + 2000, 480, false},
        {"across the level's step", nStep - 240, 480, false},
        {"in the silence before the tone", 1000, 480, false},
    };
    CScopeResidual residual;
    for (const Case& c : cases) {
        CScopeAcquisition::Cut cut;
        ASSERT_TRUE(acquisition.CutSweep(c.start, c.span, cut)) << c.pszWhere;
        std::vector<float> out;
        const bool bMade = residual.Make(acquisition, cut, 0, kRate, out);
        EXPECT_EQ(bMade, c.steady) << c.pszWhere;
        if (!bMade) {
            EXPECT_TRUE(out.empty()) << c.pszWhere;
            EXPECT_TRUE(std::isnan(residual.LevelDb())) << c.pszWhere;
            continue;
        }
        ASSERT_EQ(out.size(), cut.channels[0].size()) << c.pszWhere;
        // Sample by sample the harmonics and the noise, less what the fit
        // of a stretch of noisy samples leaves of the fundamental: far
        // below them (-40 dB).
        double truthSquares = 0, errorSquares = 0, sweepSquares = 0;
        for (size_t k = 0; k < out.size(); ++k) {
            const int64_t frame = cut.first + static_cast<int64_t>(k);
            const double t = truth[static_cast<size_t>(frame)];
            truthSquares += t * t;
            errorSquares += (out[k] - t) * (out[k] - t);
            if (frame >= cut.sweepFrom && frame < cut.sweepTo)
                sweepSquares += t * t;
        }
        EXPECT_LT(errorSquares, 1e-4 * truthSquares) << c.pszWhere;
        const double sweepMs = sweepSquares / static_cast<double>(cut.sweepTo - cut.sweepFrom);
        EXPECT_NEAR(residual.LevelDb(), 10 * std::log10(sweepMs / (0.5 * 0.5 / 2)), 0.1) << c.pszWhere;
    }
}

} // namespace
