// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MeasureExport.h"

#include "analysis/Fft.h"
#include "analysis/VoltLevels.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Turns frames and measurement results into CSV text or WAV bytes, built in memory and returned.
// The CSV functions write their header first and go through the two number formatters, where NaN
// is the common mark for an empty field; the separators are still written, so columns stay in
// place. SpectrumCsv is the one that computes something large, a windowed FFT, before formatting.
// No state is kept between calls.
constexpr double EXPORT_TWO_PI = 6.283185307179586;

// The number with a fixed count of decimals (std::to_chars ignores the
// locale); NaN as an empty value, infinities as "inf" and "-inf".
void AppendFixed(std::string& text, double dValue, int nDecimals)
{
    if (std::isnan(dValue))
        return;
    // The largest double has 309 digits before the point; with a sign, the point and the 9
    // decimals used at most here it takes 320 characters. to_chars adds no terminator, so
    // result.ptr gives the end.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dValue, std::chars_format::fixed, nDecimals);
    text.append(buffer, result.ptr);
}

// The number to nDigits significant digits, in exponent form where shorter.
void AppendGeneral(std::string& text, double dValue, int nDigits)
{
    if (std::isnan(dValue))
        return;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dValue, std::chars_format::general, nDigits);
    text.append(buffer, result.ptr);
}

void AppendLe(std::vector<uint8_t>& bytes, uint32_t nValue, int nBytes)
{
    // Shifting gives the low byte first whatever the host's byte order: 44100 (0xAC44) in 4 bytes
    // becomes 44 AC 00 00.
    for (int b = 0; b < nBytes; ++b)
        bytes.push_back(static_cast<uint8_t>(nValue >> (8 * b)));
}

// The array of 5 admits a four-letter literal with its terminating zero, which is not written.
void AppendTag(std::vector<uint8_t>& bytes, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(tag[i]));
}

const char* StatusName(ToneStatus status)
{
    switch (status) {
    case ToneStatus::Ok:
        return "ok";
    case ToneStatus::NoSignal:
        return "no_signal";
    case ToneStatus::Overload:
        return "overload";
    }
    return "";
}

// nPrecision counts decimals when bFixed is set and significant digits otherwise. A NaN still
// gives the name and comma, so the row stays.
void AppendRow(std::string& text, const char* pName, double dValue, bool bFixed, int nPrecision)
{
    text += pName;
    text += ',';
    if (bFixed)
        AppendFixed(text, dValue, nPrecision);
    else
        AppendGeneral(text, dValue, nPrecision);
    text += '\n';
}

} // namespace

namespace {

template <class Sample> std::string SpectrumCsvOf(const Sample* pFrames, size_t nFrames, int nSampleRate)
{
    std::string text = "frequency_hz,power,dbfs\n";
    if (pFrames == nullptr || nFrames < 2 || nSampleRate <= 0 || nFrames > (size_t{1} << 30))
        return text;
    // The latest power of two of the frames.
    size_t n = 2;
    while (n * 2 <= nFrames)
        n *= 2;
    const Sample* pFirst = pFrames + 2 * (nFrames - n);

    std::vector<double> input(n), re(n), im(n);
    for (size_t i = 0; i < n; ++i)
        input[i] = pFirst[2 * i] * (1.0 - std::cos(EXPORT_TWO_PI * static_cast<double>(i) / static_cast<double>(n)));
    FftCompute(static_cast<uint32_t>(n), false, input.data(), nullptr, re.data(), im.data());

    // A sine of amplitude A (sample units) centred on bin k gives |X(k)| =
    // A n / 2 under a window of mean 1: A / 32768 = 2 |X(k)| / (n 32768).
    const double dDbOffset = 20.0 * std::log10(2.0 / (static_cast<double>(n) * 32768.0));
    text.reserve(text.size() + (n / 2 + 1) * 40);
    for (size_t k = 0; k <= n / 2; ++k) {
        const double dPower = re[k] * re[k] + im[k] * im[k];
        AppendFixed(text, static_cast<double>(k) * nSampleRate / static_cast<double>(n), 3);
        text += ',';
        AppendGeneral(text, dPower, 9);
        text += ',';
        if (dPower > 0)
            AppendFixed(text, 10.0 * std::log10(dPower) + dDbOffset, 2);
        text += '\n';
    }
    return text;
}

template <class Sample>
std::string WaveformCsvOf(const Sample* pFrames, size_t nFrames, int nSampleRate, double dPeakVoltsAtFullScale,
                          int nExtraDecimals)
{
    const bool bVolts = dPeakVoltsAtFullScale > 0;
    std::string text = bVolts ? "time_s,left_v,right_v\n" : "time_s,left,right\n";
    if (pFrames == nullptr || nSampleRate <= 0)
        return text;
    const double dScale = (bVolts ? dPeakVoltsAtFullScale : 1.0) / 32768.0;
    // Seven decimals resolve a 16-bit step of full scale; volts keep as many
    // significant digits for a full scale of up to a kilovolt.
    const int nDecimals =
        nExtraDecimals +
        (bVolts ? 7 + std::max(0, static_cast<int>(std::ceil(-std::log10(dPeakVoltsAtFullScale)))) : 7);
    text.reserve(text.size() + nFrames * 36);
    for (size_t f = 0; f < nFrames; ++f) {
        AppendFixed(text, static_cast<double>(f) / nSampleRate, 9);
        text += ',';
        AppendFixed(text, pFrames[2 * f] * dScale, nDecimals);
        text += ',';
        AppendFixed(text, pFrames[2 * f + 1] * dScale, nDecimals);
        text += '\n';
    }
    return text;
}

// Decimals beyond the seven of a 16-bit step that resolve a step of the
// resolution: a 24-bit one is 1.2e-7 of full scale, a float one finer.
int ExtraDecimals(int nBits)
{
    return nBits >= 32 ? 3 : nBits >= 24 ? 2 : 0;
}

// One sample in 16-bit steps as nBits little-endian bytes: 16-bit and 24-bit
// PCM rounded and clipped to full scale, float as a fraction of it.
void AppendSample(std::vector<uint8_t>& bytes, double steps16, int nBits)
{
    if (nBits == 32) {
        AppendLe(bytes, std::bit_cast<uint32_t>(static_cast<float>(steps16 / 32768.0)), 4);
        return;
    }
    const double dScale = nBits == 24 ? 256.0 : 1.0;
    const double dMax = nBits == 24 ? 8388607.0 : 32767.0;
    const double v = std::clamp(std::round(steps16 * dScale), -dMax - 1, dMax);
    AppendLe(bytes, static_cast<uint32_t>(static_cast<int32_t>(v)), nBits / 8);
}

template <class Sample>
std::vector<uint8_t> WavFileBytesOf(const Sample* pFrames, size_t nFrames, int nSampleRate, int nBits)
{
    std::vector<uint8_t> bytes;
    const uint32_t nChannels = 2, nBytesPerSample = static_cast<uint32_t>(nBits) / 8,
                   nBlockAlign = nChannels * nBytesPerSample;
    // 16 bits in the plain PCM record; 24 bits and float in the extensible
    // one, which is what more than 16 bits call for, float with its frame
    // count (a "fact" chunk) as every format but PCM has.
    const bool bExtensible = nBits != 16;
    const uint32_t nFormatBytes = bExtensible ? 40 : 16;
    const uint32_t nFactBytes = nBits == 32 ? 12 : 0;
    const uint32_t nHeader = 4 + (8 + nFormatBytes) + nFactBytes + 8;
    if (nSampleRate <= 0 || (pFrames == nullptr && nFrames > 0) || nFrames > (0xFFFFFFFFu - nHeader) / nBlockAlign)
        return bytes;
    const uint32_t nDataBytes = static_cast<uint32_t>(nFrames) * nBlockAlign;
    bytes.reserve(8 + nHeader + nDataBytes);
    AppendTag(bytes, "RIFF");
    AppendLe(bytes, nHeader + nDataBytes, 4);
    AppendTag(bytes, "WAVE");
    AppendTag(bytes, "fmt ");
    AppendLe(bytes, nFormatBytes, 4);
    AppendLe(bytes, bExtensible ? 0xFFFE : 1, 2);
    AppendLe(bytes, nChannels, 2);
    AppendLe(bytes, static_cast<uint32_t>(nSampleRate), 4);
    AppendLe(bytes, static_cast<uint32_t>(nSampleRate) * nBlockAlign, 4); // bytes per second
    AppendLe(bytes, nBlockAlign, 2);
    AppendLe(bytes, 8 * nBytesPerSample, 2);
    if (bExtensible) {
        AppendLe(bytes, 22, 2);                  // the extension's size
        AppendLe(bytes, 8 * nBytesPerSample, 2); // valid bits
        AppendLe(bytes, 3, 4);                   // front left and right
        // The sub-format: 1 (PCM) or 3 (float) in the standard GUID.
        AppendLe(bytes, nBits == 32 ? 3 : 1, 4);
        for (const uint8_t b : {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            bytes.push_back(b);
    }
    if (nFactBytes > 0) {
        AppendTag(bytes, "fact");
        AppendLe(bytes, 4, 4);
        AppendLe(bytes, static_cast<uint32_t>(nFrames), 4);
    }
    AppendTag(bytes, "data");
    AppendLe(bytes, nDataBytes, 4);
    for (size_t i = 0; i < 2 * nFrames; ++i)
        AppendSample(bytes, static_cast<double>(pFrames[i]), nBits);
    return bytes;
}

} // namespace

std::string SpectrumCsv(const int16_t* pFrames, size_t nFrames, int nSampleRate)
{
    return SpectrumCsvOf(pFrames, nFrames, nSampleRate);
}

std::string SpectrumCsv(const float* pFrames, size_t nFrames, int nSampleRate)
{
    return SpectrumCsvOf(pFrames, nFrames, nSampleRate);
}

std::string WaveformCsv(const int16_t* pFrames, size_t nFrames, int nSampleRate, double dPeakVoltsAtFullScale)
{
    return WaveformCsvOf(pFrames, nFrames, nSampleRate, dPeakVoltsAtFullScale, 0);
}

std::string WaveformCsv(const float* pFrames, size_t nFrames, int nSampleRate, int nBits, double dPeakVoltsAtFullScale)
{
    return WaveformCsvOf(pFrames, nFrames, nSampleRate, dPeakVoltsAtFullScale, ExtraDecimals(nBits));
}

std::vector<uint8_t> WavFileBytes(const int16_t* pFrames, size_t nFrames, int nSampleRate)
{
    return WavFileBytesOf(pFrames, nFrames, nSampleRate, 16);
}

std::vector<uint8_t> WavFileBytes(const float* pFrames, size_t nFrames, int nSampleRate, int nBits)
{
    if (nBits != 16 && nBits != 24 && nBits != 32)
        return {};
    return WavFileBytesOf(pFrames, nFrames, nSampleRate, nBits);
}

std::string DistortionCsv(const ToneReport& report, const Calibration& calibration)
{
    const double dNone = std::numeric_limits<double>::quiet_NaN();
    // Figures of a report without a tone are zeros that do not hold.
    auto held = [&](double dValue) { return report.tone ? dValue : dNone; };

    std::string text = "quantity,value\nstatus,";
    text += StatusName(report.status);
    text += '\n';
    AppendRow(text, "fundamental_hz", held(report.frequencyHz), true, 3);
    AppendRow(text, "fundamental_dbfs", held(report.fundamentalDbfs), true, 2);
    if (report.tone && report.harmonicsInBand == 0) {
        // Every harmonic lies beyond half the rate: THD was not measured.
        text += "thd_percent,no_harmonic_in_band\nthd_db,no_harmonic_in_band\n";
    } else {
        AppendRow(text, "thd_percent", held(report.thdPercent), false, 6);
        AppendRow(text, "thd_db", held(report.thdDb), true, 2);
    }
    AppendRow(text, "thdn_percent", held(report.thdnPercent), false, 6);
    AppendRow(text, "thdn_db", held(report.thdnDb), true, 2);
    AppendRow(text, "snr_db", held(report.snrDb), true, 2);
    AppendRow(text, "sinad_db", held(report.sinadDb), true, 2);
    // The noise of the band the analysis sums it over, unweighted and
    // weighted, and the tone over each.
    AppendRow(text, "noise_band_low_hz", held(report.noiseBandLowHz), true, 0);
    AppendRow(text, "noise_band_high_hz", held(report.noiseBandHighHz), true, 0);
    static const struct {
        NoiseWeighting::Curve curve;
        const char* noise;
        const char* snr;
    } kWeighted[] = {{NoiseWeighting::Curve::Flat, "noise_dbfs", nullptr},
                     {NoiseWeighting::Curve::A, "noise_a_dbfs", "snr_a_db"},
                     {NoiseWeighting::Curve::Itu468, "noise_468_dbfs", "snr_468_db"}};
    for (const auto& w : kWeighted) {
        AppendRow(text, w.noise, held(report.Weighted(w.curve).noiseDbfs), true, 2);
        if (w.snr != nullptr)
            AppendRow(text, w.snr, held(report.Weighted(w.curve).snrDb), true, 2);
    }
    for (size_t h = 0; h < report.harmonicDb.size(); ++h) {
        const std::string name = "h" + std::to_string(h + 2) + "_db";
        const double db = report.harmonicDb[h];
        if (report.tone && std::isfinite(db) && db < report.harmonicFloorDb) {
            // Only a bound: the harmonic is lost in its lobe's noise.
            text += name + ",<";
            AppendFixed(text, std::ceil(report.harmonicFloorDb) + 0.0, 0);
            text += '\n';
            continue;
        }
        AppendRow(text, name.c_str(), held(db), true, 2);
    }
    AppendRow(text, "floor_dbfs", report.floorDbfs, true, 2);
    if (calibration.InputCalibrated()) {
        const std::optional<double> fundamental = InputVolts(report.fundamentalRms, calibration);
        // The floor in dBFS is AES17: its RMS in fractions of full scale is
        // 10^(dBFS / 20) / sqrt(2).
        const std::optional<double> floor =
            InputVolts(std::pow(10.0, report.floorDbfs / 20.0) / std::sqrt(2.0), calibration);
        AppendRow(text, "fundamental_vrms", fundamental ? held(*fundamental) : dNone, false, 6);
        AppendRow(text, "floor_vrms", floor ? *floor : dNone, false, 6);
    }
    return text;
}

std::string ResponseCsv(const ResponseResult& result)
{
    std::string text = "frequency_hz,magnitude_db,phase_deg,h2_db,h3_db\n";
    text.reserve(text.size() + result.points.size() * 40);
    // AppendFixed alone would write infinities as "inf"; here they are left empty like NaN.
    auto append = [&](double dValue, int nDecimals) {
        if (std::isfinite(dValue))
            AppendFixed(text, dValue, nDecimals);
    };
    for (const ResponsePoint& p : result.points) {
        append(p.frequencyHz, 3);
        text += ',';
        append(p.magnitudeDb, 4);
        text += ',';
        append(p.phaseDeg, 3);
        text += ',';
        append(p.h2Db, 2);
        text += ',';
        append(p.h3Db, 2);
        text += '\n';
    }
    return text;
}
