// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MeasureExport.h"
#include "analysis/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the exporters that turn captured stereo frames and a tone report into WAV bytes and CSV
// text. The CSV tests cut the returned text into rows and cells with Lines and Fields, then either
// parse the numbers back and compare them with the input, or look for rows spelled out in full.
// The WAV test instead reads header fields and samples out of the byte vector with Le. Frames are
// interleaved 16-bit pairs, left first, so frame f sits at indices 2f and 2f + 1.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// std::getline reports no field after a final comma, so that empty cell is added by hand: "h9_db,"
// gives two fields, the second empty. An empty line gives no fields at all.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');)
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.push_back("");
    return fields;
}

// Reads a little-endian unsigned number of at most four bytes, starting from the last byte because
// that one is the most significant: 44 AC (hex) gives 0xAC44 = 44100. The caller must keep offset
// + size within the vector, as nothing here checks it.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t offset, int size)
{
    uint32_t value = 0;
    for (int b = size - 1; b >= 0; --b)
        value = (value << 8) | bytes[offset + static_cast<size_t>(b)];
    return value;
}

TEST(MeasureExport, WavHeaderFieldsAndSamples)
{
    const std::vector<int16_t> frames = {1, -2, 32767, -32768, 256, 0};
    const std::vector<uint8_t> wav = WavFileBytes(frames.data(), 3, 44100);
    // A 44-byte header, then 3 frames of 2 channels of 2 bytes, which is 12 bytes of samples.
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of the tag and of the size itself: 56 - 8 = 48.
    EXPECT_EQ(Le(wav, 4, 4), 36u + 12u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(wav, 16, 4), 16u);        // format chunk size
    EXPECT_EQ(Le(wav, 20, 2), 1u);         // PCM
    EXPECT_EQ(Le(wav, 22, 2), 2u);         // channels
    EXPECT_EQ(Le(wav, 24, 4), 44100u);     // frames per second
    EXPECT_EQ(Le(wav, 28, 4), 44100u * 4); // bytes per second
    EXPECT_EQ(Le(wav, 32, 2), 4u);         // bytes per frame
    EXPECT_EQ(Le(wav, 34, 2), 16u);        // bits per sample
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(Le(wav, 40, 4), 12u);
    // Le returns the bits unsigned, and the cast to int16_t brings the sign back: -2 is stored as
    // FE FF, reads as 65534 and becomes -2 again.
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(Le(wav, 44 + 2 * i, 2)), frames[i]) << i;

    // No frames still make a complete header, while a zero rate or a null pointer gives no bytes
    // at all.
    EXPECT_EQ(WavFileBytes(frames.data(), 0, 48000).size(), 44u);
    EXPECT_TRUE(WavFileBytes(frames.data(), 3, 0).empty());
    EXPECT_TRUE(WavFileBytes(nullptr, 3, 48000).empty());
}

TEST(MeasureExport, WaveformCsvRoundTrip)
{
    std::vector<int16_t> frames;
    // The right channel is minus half the left, so swapped channels or a lost sign would show. The
    // arithmetic is done in int, which lets -32768 become 16384 without overflow.
    for (int s : {0, 1, -1, 32767, -32768, 12345, -54, 16384})
        frames.insert(frames.end(), {static_cast<int16_t>(s), static_cast<int16_t>(-s / 2)});
    const size_t nFrames = frames.size() / 2;
    const std::vector<std::string> lines = Lines(WaveformCsv(frames.data(), nFrames, 48000));
    ASSERT_EQ(lines.size(), nFrames + 1);
    EXPECT_EQ(lines[0], "time_s,left,right");
    for (size_t f = 0; f < nFrames; ++f) {
        const std::vector<std::string> fields = Fields(lines[f + 1]);
        ASSERT_EQ(fields.size(), 3u) << lines[f + 1];
        EXPECT_NEAR(std::strtod(fields[0].c_str(), nullptr), f / 48000.0, 1e-9);
        // Scaling by 32768 and rounding must give back the exact integer, so the printed digits
        // have to resolve one 16-bit step, about 3.05e-5 of full scale.
        EXPECT_EQ(std::lround(std::strtod(fields[1].c_str(), nullptr) * 32768), frames[2 * f]);
        EXPECT_EQ(std::lround(std::strtod(fields[2].c_str(), nullptr) * 32768), frames[2 * f + 1]);
    }
    // Row 4 is frame 3 because the header is row 0: 3 / 48000 s, 32767 / 32768 and -16383 / 32768,
    // the halving having truncated toward zero.
    EXPECT_EQ(lines[4], "0.000062500,0.9999695,-0.4999695");
}

// Once the input is calibrated the samples are in volts, the header says
// so, and each still resolves its own 16-bit step, whatever the full scale.
TEST(MeasureExport, WaveformCsvInVoltsKeepsEverySample)
{
    std::vector<int16_t> frames;
    for (int s : {0, 1, -1, 32767, -32768, 12345, -54})
        frames.insert(frames.end(), {static_cast<int16_t>(s), static_cast<int16_t>(-s / 2)});
    const size_t nFrames = frames.size() / 2;
    // The smallest full scale is the hard one: a step is 1.414e-3 / 32768, about 4.3e-8 V, so
    // seven fixed decimals, off by up to 5e-8, could not tell neighbouring samples apart.
    for (const double dPeakVolts : {1.414 * 1e-3, 2.828, 1414.2}) {
        const std::vector<std::string> lines = Lines(WaveformCsv(frames.data(), nFrames, 44100, dPeakVolts));
        ASSERT_EQ(lines.size(), nFrames + 1);
        EXPECT_EQ(lines[0], "time_s,left_v,right_v");
        for (size_t f = 0; f < nFrames; ++f) {
            const std::vector<std::string> fields = Fields(lines[f + 1]);
            ASSERT_EQ(fields.size(), 3u) << lines[f + 1];
            EXPECT_EQ(std::lround(std::strtod(fields[1].c_str(), nullptr) / dPeakVolts * 32768), frames[2 * f])
                << dPeakVolts << ": " << lines[f + 1];
            EXPECT_EQ(std::lround(std::strtod(fields[2].c_str(), nullptr) / dPeakVolts * 32768), frames[2 * f + 1])
                << dPeakVolts << ": " << lines[f + 1];
        }
    }
    EXPECT_EQ(Lines(WaveformCsv(frames.data(), nFrames, 44100, 2.0))[4], "0.000068027,1.9999390,-0.9999390");
}

TEST(MeasureExport, SpectrumCsvOfSineOnABin)
{
    // Bin 100 of 2048 at 48000 Hz (2343.75 Hz), amplitude 16384: -6.02 dBFS.
    const int n = 2048;
    // Exactly 100 cycles fit into the 2048 frames, so the tone falls on the centre of its bin and
    // its level can be compared without a correction for lying between bins.
    std::vector<int16_t> frames(2 * n);
    for (int f = 0; f < n; ++f) {
        frames[2 * f] = static_cast<int16_t>(std::lround(16384 * std::sin(6.283185307179586 * 100 * f / n)));
        frames[2 * f + 1] = 1000; // the right channel stays out
    }
    const std::vector<std::string> lines = Lines(SpectrumCsv(frames.data(), n, 48000));
    // Bins 0 to n / 2 inclusive make n / 2 + 1 rows, and the header adds one. Bin k is therefore
    // at lines[k + 1], which puts the peak at 101.
    ASSERT_EQ(lines.size(), n / 2 + 2u);
    EXPECT_EQ(lines[0], "frequency_hz,power,dbfs");
    const std::vector<std::string> peak = Fields(lines[101]);
    ASSERT_EQ(peak.size(), 3u);
    EXPECT_EQ(peak[0], "2343.750");
    EXPECT_NEAR(std::strtod(peak[2].c_str(), nullptr), 20 * std::log10(0.5), 0.01);
    // The same power as the unwindowed spectrum view shows for this tone.
    std::vector<double> re(FFT_MAX_POINTS), im(FFT_MAX_POINTS);
    // The length goes in as bytes, 4 per stereo frame. The return value is the bin of the peak,
    // and re then holds the powers that the CSV column is compared with.
    ASSERT_EQ(AnalyseSpectrum(frames.data(), n * 4, re.data(), im.data()), 100);
    EXPECT_NEAR(std::strtod(peak[1].c_str(), nullptr) / re[100], 1.0, 1e-6);
    // Away from the tone the window leaves the bins far below it.
    EXPECT_LT(std::strtod(Fields(lines[200])[2].c_str(), nullptr), -100.0);

    // A single frame is too short for a spectrum and leaves the header alone.
    EXPECT_EQ(SpectrumCsv(frames.data(), 1, 48000), "frequency_hz,power,dbfs\n");
}

TEST(MeasureExport, DistortionCsvRows)
{
    ToneReport report;
    report.status = ToneStatus::Ok;
    report.tone = true;
    report.frequencyHz = 1000.12345;
    // The RMS of a sine with peak 0.5, in agreement with the -6.02 dBFS below.
    report.fundamentalRms = 0.5 / std::sqrt(2.0);
    report.fundamentalDbfs = -6.0206;
    report.thdPercent = 0.01;
    report.thdDb = -80.0;
    report.thdnDb = -75.456;
    // Index 0 is the second harmonic and index 7 the ninth. NAN marks the one without a reading,
    // whose row must keep its name and leave the value empty.
    report.harmonicDb = {-80.004, -90, -100, -110, -120, -130, -140, NAN};
    report.harmonicsInBand = 7;
    report.floorDbfs = -100.0;
    report.noiseBandLowHz = 20;
    report.noiseBandHighHz = 20000;
    // Each pair is the noise level in dBFS followed by the signal-to-noise ratio in dB.
    report.weighted[static_cast<size_t>(NoiseWeighting::Curve::Flat)] = {-96.0, 89.98};
    report.weighted[static_cast<size_t>(NoiseWeighting::Curve::A)] = {-98.346, 92.321};
    report.weighted[static_cast<size_t>(NoiseWeighting::Curve::Itu468)] = {-85.5, 79.48};

    struct Case {
        double vrmsAtFullScale;
        const char* row;
    };
    // With 2 Vrms at full scale, the half-scale sine is 0.5 * 2 = 1 Vrms, and the floor at -100
    // dBFS is 1e-5 * 2 = 2e-05 Vrms.
    const Case cases[] = {
        {0, "fundamental_hz,1000.123"},
        {0, "fundamental_dbfs,-6.02"},
        {0, "thd_percent,0.01"},
        {0, "thdn_db,-75.46"},
        {0, "h2_db,-80.00"},
        {0, "h9_db,"},
        {0, "status,ok"},
        {0, "noise_band_low_hz,20"},
        {0, "noise_band_high_hz,20000"},
        {0, "noise_dbfs,-96.00"},
        {0, "noise_a_dbfs,-98.35"},
        {0, "snr_a_db,92.32"},
        {0, "noise_468_dbfs,-85.50"},
        {0, "snr_468_db,79.48"},
        {2, "fundamental_vrms,1"},
        {2, "floor_vrms,2e-05"},
    };
    for (const Case& c : cases) {
        Calibration calibration;
        calibration.inputVrmsAtFullScale = c.vrmsAtFullScale;
        const std::vector<std::string> lines = Lines(DistortionCsv(report, calibration));
        EXPECT_EQ(lines[0], "quantity,value");
        // The whole line has to match, so the number of decimals is tested along with the value.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.row), lines.end()) << c.row;
        // Rows in volts may appear only with a calibration: at a scale of 0 no line may contain
        // "vrms".
        EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& s) { return s.find("vrms") != s.npos; }) != lines.end(),
                  c.vrmsAtFullScale > 0);
    }

    // A harmonic under the floor it must clear reads as that bound, rounded
    // up; with every harmonic beyond half the rate there is no THD.
    ToneReport bounded = report;
    // h3 at -90 clears the floor of -95.3 and keeps its value, while h4 at -100 becomes "<-95".
    // Rounding to -96 would claim more than the floor supports. The NAN of h9 stays empty and does
    // not turn into a bound.
    bounded.harmonicFloorDb = -95.3;
    const std::vector<std::string> marked = Lines(DistortionCsv(bounded, Calibration{}));
    for (const char* row : {"h2_db,-80.00", "h3_db,-90.00", "h4_db,<-95", "h8_db,<-95", "h9_db,", "thd_db,-80.00"})
        EXPECT_NE(std::find(marked.begin(), marked.end(), row), marked.end()) << row;
    ToneReport high = report;
    // The report still carries its THD of -80 dB, so the text must replace a number that is
    // present. THD+N keeps its value.
    high.harmonicsInBand = 0;
    high.harmonicDb.fill(NAN);
    const std::vector<std::string> none = Lines(DistortionCsv(high, Calibration{}));
    for (const char* row :
         {"thd_percent,no_harmonic_in_band", "thd_db,no_harmonic_in_band", "h2_db,", "thdn_db,-75.46"})
        EXPECT_NE(std::find(none.begin(), none.end(), row), none.end()) << row;

    // Without a tone only the status and the floor hold.
    ToneReport quiet;
    quiet.floorDbfs = -98.765;
    const std::vector<std::string> lines = Lines(DistortionCsv(quiet, Calibration{}));
    for (const char* row :
         {"status,no_signal", "fundamental_hz,", "snr_db,", "snr_a_db,", "h2_db,", "floor_dbfs,-98.77"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << row;
}

} // namespace
