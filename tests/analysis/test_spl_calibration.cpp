// SPDX-License-Identifier: GPL-3.0-or-later
// The dB SPL offset from a calibrator's tone: the arithmetic, the microphone's
// deviation at the tone, a tone analysed from samples and then a band read in
// dB SPL, and the tones it must refuse.
#include "analysis/DbSpectrum.h"
#include "analysis/OctaveBands.h"
#include "analysis/SplCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<float> Sine(int n, double dHz, double dAmplitude, double dRate)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(dAmplitude * std::sin(2 * M_PI * dHz * i / dRate + 0.1));
    return x;
}

} // namespace

TEST(SplCalibration, OffsetFromTheCalibratorsTone)
{
    struct Case {
        double toneDbfs;
        double referenceDbSpl;
        double micCorrectionDb;
    };
    const Case cases[] = {{-26, 94, 0}, {-6, 114, 0}, {-41.3, 94, 0.4}, {-60, 124, -1.5}};
    for (const Case& c : cases) {
        std::string error;
        const std::optional<SplCalibration> spl =
            SplCalibration::FromTone(c.toneDbfs, c.referenceDbSpl, c.micCorrectionDb, error);
        ASSERT_TRUE(spl) << error;
        EXPECT_TRUE(spl->Calibrated());
        // The tone itself, corrected for the microphone, reads the calibrator.
        EXPECT_NEAR(spl->ToDbSpl(c.toneDbfs - c.micCorrectionDb), c.referenceDbSpl, 1e-12);
        // 20 dB less at the input is 20 dB SPL less.
        EXPECT_NEAR(spl->ToDbSpl(c.toneDbfs - c.micCorrectionDb - 20), c.referenceDbSpl - 20, 1e-12);
        // Full scale is as many dB above the calibrator as the tone is below.
        const double fullScaleDbSpl = c.referenceDbSpl - c.toneDbfs + c.micCorrectionDb;
        EXPECT_NEAR(spl->PascalAtFullScale(), 20e-6 * std::pow(10.0, fullScaleDbSpl / 20), 1e-9);
    }
    const SplCalibration none;
    EXPECT_FALSE(none.Calibrated());
    EXPECT_TRUE(std::isnan(none.ToDbSpl(-20)));
    EXPECT_TRUE(std::isnan(none.PascalAtFullScale()));
}

// A 94 dB calibrator read at -26 dBFS makes full scale 120 dB SPL: a tone
// at -10 dBFS then reads 110 dB SPL in its band.
TEST(SplCalibration, TheAnalysedToneCalibratesTheBands)
{
    const double rate = 48000;
    const int n = ToneAnalyzer::kStandardWindow;
    const double calibrator = std::pow(10.0, -26.0 / 20);
    ToneAnalyzer analyzer;
    const std::vector<float> tone = Sine(n, 1000, calibrator, rate);
    const ToneReport report = analyzer.Analyze(tone.data(), n, rate);
    // The microphone reads 0.5 dB high at 1 kHz.
    const MicCalibration mic({{100, 0, 0}, {1000, 0.5, 0}, {10000, 0.5, 0}}, false, std::nullopt);
    std::string error;
    const std::optional<SplCalibration> spl = SplCalibration::FromReport(report, 94.0, 1000.0, &mic, error);
    ASSERT_TRUE(spl) << error;
    EXPECT_NEAR(spl->OffsetDb(), 94.0 + 26.0 + 0.5, 0.01);

    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = 16384;
    ASSERT_TRUE(spectrum.SetSettings(s));
    const std::vector<float> signal =
        Sine(s.size, OctaveBands::MidHz(OctaveBands::Fraction::Third, 4), std::pow(10.0, -10.0 / 20), rate);
    ASSERT_TRUE(spectrum.Update(signal.data(), rate));
    std::vector<double> power = spectrum.Power();
    mic.ApplyToPower(power, spectrum.BinHz());
    OctaveBands bands(OctaveBands::Fraction::Third, rate);
    BandLevels levels;
    ASSERT_TRUE(bands.Analyse(power, spectrum.BinHz(), DbSpectrum::NoiseBandwidthBins(s.window), Weighting::Z, levels));
    size_t i = 0;
    while (bands.Bands()[i].label != "2.5k")
        ++i;
    // -10 dBFS heard 0.5 dB high: the sound was 110 - 0.5 + 0.5 = 110 dB SPL.
    EXPECT_NEAR(spl->ToDbSpl(OctaveBands::Dbfs(levels.power[i])), 110.0, 0.05);
}

TEST(SplCalibration, RefusesWhatIsNoCalibratorTone)
{
    const double rate = 48000;
    const int n = ToneAnalyzer::kStandardWindow;
    ToneAnalyzer analyzer;
    struct Case {
        const char* what;
        std::vector<float> samples;
        double referenceDbSpl;
        const char* says;
    };
    std::vector<float> clipped = Sine(n, 1000, 1.2, rate);
    for (float& v : clipped)
        v = std::fmax(-1.0f, std::fmin(1.0f, v));
    const Case cases[] = {
        {"silence", std::vector<float>(static_cast<size_t>(n), 0.0f), 94, "无信号"},
        {"a tone at 250 Hz", Sine(n, 250, 0.05, rate), 94, "250.0 Hz"},
        {"an overloaded input", clipped, 94, "过载"},
        {"an absurd calibrator", Sine(n, 1000, 0.05, rate), 200, "不合理"},
        {"an unset calibrator", Sine(n, 1000, 0.05, rate), NAN, "不合理"},
    };
    for (const Case& c : cases) {
        std::string error;
        const ToneReport report = analyzer.Analyze(c.samples.data(), n, rate);
        EXPECT_FALSE(SplCalibration::FromReport(report, c.referenceDbSpl, 1000.0, nullptr, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(SplCalibration::FromTone(-120, 94, 0, error));
    EXPECT_NE(error.find("太弱"), std::string::npos) << error;
    EXPECT_FALSE(SplCalibration::FromTone(NAN, 94, 0, error));
    EXPECT_FALSE(SplCalibration::FromTone(-20, 94, NAN, error));
    EXPECT_FALSE(SplCalibration::FromTone(0.5, 94, 0, error));
    EXPECT_NE(error.find("满量程"), std::string::npos) << error;
}
