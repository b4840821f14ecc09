// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the spectrum analysis and its text readout on synthetic stereo buffers. MakeBuffer builds
// the samples, Analyse leaves the power of each bin in m_dReal and returns the peak bin, and
// Readout formats those same powers, so it has to follow the Analyse call it describes. The
// program-wide g_dGlobalMax carries over between readouts, so the fixture clears it before each
// test. Expected numbers come from bin = frequency * frames / rate and, for a sine on a bin, power
// = (amplitude * frames / 2)^2.
constexpr double TWO_PI = 6.283185307179586;

// One channel of a test buffer: a sine made the way the tone generator makes
// it (truncated samples, phase wrapped at 2 pi), plus a constant offset.
struct Tone {
    double dFreq = 0.0;
    double dAmplitude = 0.0;
    int nOffset = 0;
};

// Each channel keeps its own phase, starting at 0. Amplitude plus offset must stay within 16 bits,
// since the sum is narrowed without clamping.
std::vector<int16_t> MakeBuffer(int nFrames, Tone left, Tone right = Tone(), double dRate = 48000.0)
{
    std::vector<int16_t> samples(2 * static_cast<size_t>(nFrames));
    double dPhase[2] = {0.0, 0.0};
    const Tone* tones[2] = {&left, &right};
    for (int f = 0; f < nFrames; ++f) {
        for (int c = 0; c < 2; ++c) {
            const Tone& tone = *tones[c];
            const int v = static_cast<int>(std::trunc(tone.dAmplitude * std::sin(dPhase[c]))) + tone.nOffset;
            samples[2 * f + c] = static_cast<int16_t>(v);
            dPhase[c] += tone.dFreq * TWO_PI / dRate;
            // One subtraction is enough as long as the frequency is below the rate, which keeps
            // each step under a full turn.
            if (dPhase[c] > TWO_PI)
                dPhase[c] -= TWO_PI;
        }
    }
    return samples;
}

std::string Field(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Owns the output arrays that Analyse fills and Readout reads. They keep their contents between
// calls within a test, so a second Analyse replaces what the next Readout sees.
class SpectrumAnalysisTest : public ::testing::Test {
  protected:
    // Tests share one process, and the all-time maximum is program-wide.
    void SetUp() override { g_dGlobalMax = 0.0; }

    // Passes a byte count, two per sample: 4096 samples are 2048 frames, or 8192 bytes.
    int Analyse(const std::vector<int16_t>& samples)
    {
        return AnalyseSpectrum(samples.data(), static_cast<int>(samples.size() * 2), m_dReal.data(), m_dImag.data());
    }

    // The bin count is half the frame count. The default fits 2048 frames, and other sizes must
    // pass their own.
    std::string Readout(int peakBin, uint32_t rate = 48000, int binCount = 1024)
    {
        return FormatSpectrumReadout(m_dReal.data(), binCount, peakBin, rate);
    }

    std::vector<double> m_dReal = std::vector<double>(FFT_MAX_POINTS);
    std::vector<double> m_dImag = std::vector<double>(FFT_MAX_POINTS);
};

} // namespace

TEST_F(SpectrumAnalysisTest, ToneOnABinGivesTheWorkedReadout)
{
    const std::vector<int16_t> samples = MakeBuffer(2048, {1500.0, 10000.0});
    const int peakBin = Analyse(samples);

    EXPECT_EQ(peakBin, 64);
    // (10000 * 1024)^2 = 1.048576e14. The tolerance covers the truncated samples.
    EXPECT_NEAR(m_dReal[64], 1.0486e14, 0.001e14);
    // The FFT input must hold the left samples unscaled and without a window.
    for (int f = 0; f < 2048; ++f)
        ASSERT_EQ(g_dFftInput[f], samples[2 * f]) << f;
    EXPECT_EQ(Readout(peakBin), "最大值:1.05E+14  直流比:0.00  频率：1500Hz 全局最大:1.05E+14  ");
    EXPECT_EQ(g_dGlobalMax, m_dReal[64]);
}

TEST_F(SpectrumAnalysisTest, ReadoutFields)
{
    // An offset of 1000 has DC power (1000 * 2048)^2 = 4.19e12, 0.04 of the tone's. 1000 Hz falls
    // at bin 42.67, so bin 43 wins and reads as 43 * 23.4375 = 1008 Hz.
    const struct {
        const char* name;
        Tone left, right;
        int peakBin;
        const char* dcField;
        const char* frequencyField;
    } cases[] = {
        {"DC offset", {1500.0, 10000.0, 1000}, {}, 64, "直流比:0.04  ", "频率：1500Hz "},
        {"tone between bins", {1000.0, 10000.0}, {}, 43, "直流比:0.00  ", "频率：1008Hz "},
        {"right channel ignored", {1500.0, 10000.0}, {3000.0, 30000.0}, 64, "直流比:0.00  ", "频率：1500Hz "},
    };
    for (const auto& c : cases) {
        const int peakBin = Analyse(MakeBuffer(2048, c.left, c.right));
        EXPECT_EQ(peakBin, c.peakBin) << c.name;
        const std::string text = Readout(peakBin);
        EXPECT_NE(text.find(c.dcField), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.frequencyField), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(SpectrumAnalysisTest, EqualPeaksGoToTheLowestBinAndDcNeverPeaks)
{
    // An impulse spreads exactly the same power over every bin, DC included.
    std::vector<int16_t> samples(4096, 0);
    // A lone sample of 1000 gives 1000^2 = 1e6 in every bin. The tie goes to bin 1, the lowest
    // after DC, at 23 Hz.
    samples[0] = 1000;
    const int peakBin = Analyse(samples);

    EXPECT_EQ(peakBin, 1);
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(m_dReal[k], 1e6) << k;
    EXPECT_NE(Readout(peakBin).find("直流比:1.00  频率：23Hz "), std::string::npos);
}

TEST_F(SpectrumAnalysisTest, StrongDcStaysOutOfThePeak)
{
    const int peakBin = Analyse(MakeBuffer(2048, {1500.0, 1000.0, 5000}));

    EXPECT_EQ(peakBin, 64);
    const double dRatio = m_dReal[0] / m_dReal[64];
    // Ideally (5000 * 2048)^2 / (1000 * 1024)^2 = 100. Truncated samples shift it a little, so the
    // expected text is formatted from the measured ratio.
    EXPECT_GT(dRatio, 90.0);
    EXPECT_NE(Readout(peakBin).find("直流比:" + Field("%.2f", dRatio) + "  "), std::string::npos);
}

TEST_F(SpectrumAnalysisTest, ConstantBufferPeaksOnTheLargestResidue)
{
    const int peakBin = Analyse(MakeBuffer(2048, {0.0, 0.0, 1000}));

    // A constant leaves just rounding residue outside DC. Which bin holds the largest depends on
    // the arithmetic, so the test requires a maximum but names no bin.
    EXPECT_NE(peakBin, 0);
    const double dPeak = m_dReal[peakBin];
    EXPECT_NEAR(m_dReal[0], 4.194304e12, 4.194304e12 * 1e-12);
    EXPECT_GT(dPeak, 0.0);
    EXPECT_LT(dPeak, m_dReal[0] * 1e-12);
    for (int k = 1; k < 1024; ++k)
        ASSERT_LE(m_dReal[k], dPeak) << k;
    const std::string text = Readout(peakBin);
    EXPECT_NE(text.find("直流比:" + Field("%.2f", m_dReal[0] / dPeak) + "  "), std::string::npos) << text;
}

TEST_F(SpectrumAnalysisTest, SilentLeftChannelReadsZeroAndDrawsNoBars)
{
    const int peakBin = Analyse(MakeBuffer(2048, {}, {1500.0, 10000.0}));

    EXPECT_EQ(peakBin, 0);
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(m_dReal[k], 0.0) << k;
    // With no power anywhere the peak falls back to bin 0, and the DC ratio must read 0.00 rather
    // than the result of 0 / 0.
    EXPECT_EQ(Readout(peakBin), "最大值:0.00E+00  直流比:0.00  频率：0Hz 全局最大:0.00E+00  ");
    EXPECT_EQ(SpectrumBarFraction(0.0, 0.0), 0.0);
    // A zero maximum gives an empty bar even for a nonzero power, so nothing is divided by zero.
    EXPECT_EQ(SpectrumBarFraction(5.0, 0.0), 0.0);
    EXPECT_EQ(SpectrumBarFraction(1.0, 4.0), 0.25);
    EXPECT_EQ(SpectrumBarFraction(4.0, 4.0), 1.0);
}

TEST_F(SpectrumAnalysisTest, GlobalMaxKeepsTheLargestPeak)
{
    Readout(Analyse(MakeBuffer(2048, {1500.0, 10000.0})));
    const double dLoud = g_dGlobalMax;

    const std::string quiet = Readout(Analyse(MakeBuffer(2048, {1500.0, 1000.0})));
    EXPECT_EQ(g_dGlobalMax, dLoud);
    // A tenth of the amplitude is a hundredth of the power. Position 0 ties the match to the
    // current maximum that opens the text.
    EXPECT_EQ(quiet.find("最大值:1.05E+12  "), 0u) << quiet;
    EXPECT_NE(quiet.find("全局最大:1.05E+14  "), std::string::npos) << quiet;

    const std::string louder = Readout(Analyse(MakeBuffer(2048, {1500.0, 20000.0})));
    EXPECT_GT(g_dGlobalMax, dLoud);
    // Twice the amplitude gives four times the power, 4.19e14, which replaces the stored maximum.
    EXPECT_NE(louder.find("全局最大:4.19E+14  "), std::string::npos) << louder;
}

TEST_F(SpectrumAnalysisTest, FrequencyFollowsTheRateGiven)
{
    const int peakBin = Analyse(MakeBuffer(2048, {1500.0, 10000.0}));
    // Bin 64 of 2048 is rate / 32: 44100 gives 1378.125 Hz. The largest 32-bit rate shows that it
    // is neither taken as signed nor overflowed by the multiplication.
    const struct {
        uint32_t rate;
        const char* field;
    } cases[] = {{48000, "频率：1500Hz "},
                 {44100, "频率：1378Hz "},
                 {8000, "频率：250Hz "},
                 {0xFFFFFFFFu, "频率：134217728Hz "}};
    for (const auto& c : cases) {
        const std::string text = Readout(peakBin, c.rate);
        EXPECT_NE(text.find(c.field), std::string::npos) << c.rate << ": " << text;
    }
}

TEST_F(SpectrumAnalysisTest, EveryValidBufferSizeIsAnalysed)
{
    // 8 bytes: one bin, DC alone; 16384 bytes: the full capacity.
    EXPECT_EQ(Analyse(MakeBuffer(2, {0.0, 0.0, 100})), 0);
    // Two frames of 100 sum to 200, and 200^2 = 40000. With one bin there is no candidate besides
    // DC, so the peak is 0.
    EXPECT_EQ(m_dReal[0], 40000.0);

    const int peakBin = Analyse(MakeBuffer(4096, {1500.0, 10000.0}));
    // Twice the frames halve the bin width, so 1500 Hz moves from bin 64 to 128.
    EXPECT_EQ(peakBin, 128);
    EXPECT_NE(Readout(peakBin, 48000, 2048).find("频率：1500Hz "), std::string::npos);
}

TEST_F(SpectrumAnalysisTest, InvalidByteCountsTouchNothing)
{
    const std::vector<int16_t> samples = MakeBuffer(4096, {1500.0, 10000.0});
    const double dSentinel = -3.5;
    // Covers negative, empty and single-frame sizes, a partial frame (7), frame counts that are no
    // power of two (12 and 24 bytes), and sizes above the 16384-byte capacity.
    for (int byteCount : {-8, 0, 4, 7, 12, 24, 16388, 32768}) {
        // Refilled in every round so that a stray write shows up under the size that caused it.
        m_dReal.assign(FFT_MAX_POINTS, dSentinel);
        m_dImag.assign(FFT_MAX_POINTS, dSentinel);
        g_dFftInput[0] = dSentinel;
        EXPECT_FALSE(SpectrumByteCountIsValid(byteCount)) << byteCount;
        EXPECT_EQ(AnalyseSpectrum(samples.data(), byteCount, m_dReal.data(), m_dImag.data()), 0) << byteCount;
        EXPECT_EQ(m_dReal, std::vector<double>(FFT_MAX_POINTS, dSentinel)) << byteCount;
        EXPECT_EQ(m_dImag, std::vector<double>(FFT_MAX_POINTS, dSentinel)) << byteCount;
        EXPECT_EQ(g_dFftInput[0], dSentinel) << byteCount;
    }
    // 8192 is a valid size, so the null pointer alone must cause the rejection.
    EXPECT_EQ(AnalyseSpectrum(nullptr, 8192, m_dReal.data(), m_dImag.data()), 0);
    EXPECT_EQ(m_dReal[0], dSentinel);
}

TEST_F(SpectrumAnalysisTest, ReadoutRejectsBinsOutsideTheSpectrum)
{
    // Nonzero powers everywhere, so a rejected call that still updated the all-time maximum would
    // be caught at the end.
    m_dReal.assign(FFT_MAX_POINTS, 1e10);
    EXPECT_EQ(FormatSpectrumReadout(nullptr, 1024, 0, 48000), "");
    EXPECT_EQ(Readout(0, 48000, 0), "");
    EXPECT_EQ(Readout(-1), "");
    EXPECT_EQ(Readout(1024), "");
    EXPECT_EQ(g_dGlobalMax, 0.0);
}

TEST_F(SpectrumAnalysisTest, ReadoutUsesADecimalPointInAnyLocale)
{
    const char* comma = nullptr;
    // Locale names differ between systems, and setlocale returns null for one that is not
    // installed. The first that works stays active.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = name;
            break;
        }
    }
    if (comma == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string text = Readout(Analyse(MakeBuffer(2048, {1500.0, 10000.0, 1000})));
    // The locale is process-wide, so it is put back before the checks and before other tests run.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find("直流比:0.04  "), std::string::npos) << text;
}
