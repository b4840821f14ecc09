// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SplCalibration.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Turns a measured calibrator tone into the constant that converts dBFS readings to sound levels.
// FromReport screens a tone analysis and hands its level to FromTone, which checks the ranges and
// sets the offset. Each refusal writes its reason to error and returns nullopt; success leaves
// error untouched.
constexpr double kReferencePascal = 20e-6;

std::string Num(double v, const char* format = "%.1f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

} // namespace

std::optional<SplCalibration> SplCalibration::FromTone(double dToneDbfs, double dReferenceDbSpl,
                                                       double dMicCorrectionDb, std::string& error)
{
    if (!std::isfinite(dReferenceDbSpl) || dReferenceDbSpl < kMinReferenceDbSpl ||
        dReferenceDbSpl > kMaxReferenceDbSpl) {
        error = "校准器声压级 " + Num(dReferenceDbSpl) + " dB 不合理（应在 60 到 150 dB SPL 之间）";
        return std::nullopt;
    }
    // NaN has to stop here: it would pass both range comparisons below and end up in the offset.
    if (!std::isfinite(dToneDbfs) || !std::isfinite(dMicCorrectionDb)) {
        error = "校准音的电平无效";
        return std::nullopt;
    }
    if (dToneDbfs < kMinToneDbfs) {
        error = "校准音太弱（" + Num(dToneDbfs) + " dBFS），请检查传声器和输入增益";
        return std::nullopt;
    }
    if (dToneDbfs > 0) {
        error = "校准音超过满量程（" + Num(dToneDbfs) + " dBFS），请降低输入增益";
        return std::nullopt;
    }
    SplCalibration spl;
    spl.m_bCalibrated = true;
    // With a 94 dB reference, a tone at -20 dBFS and a correction of 1 dB, the offset is 94 - (-20
    // - 1) = 115.
    spl.m_dOffsetDb = dReferenceDbSpl - (dToneDbfs - dMicCorrectionDb);
    return spl;
}

std::optional<SplCalibration> SplCalibration::FromReport(const ToneReport& report, double dReferenceDbSpl,
                                                         double dReferenceHz, const MicCalibration* pMic,
                                                         std::string& error)
{
    // Tested before the general status check, which would report an overload as no signal.
    if (report.status == ToneStatus::Overload) {
        error = "输入过载，请降低输入增益后再校准";
        return std::nullopt;
    }
    if (report.status != ToneStatus::Ok || !report.tone) {
        error = "没有测到校准音（无信号）";
        return std::nullopt;
    }
    // The first test also keeps zero out of the division. For 1000 Hz, 1040 passes and 1060 is
    // refused.
    if (!(dReferenceHz > 0) || std::fabs(report.frequencyHz / dReferenceHz - 1) > kFrequencyTolerance) {
        error = "测到的声音在 " + Num(report.frequencyHz) + " Hz，不是 " + Num(dReferenceHz, "%g") + " Hz 的校准音";
        return std::nullopt;
    }
    const double correction = pMic ? pMic->CorrectionDb(report.frequencyHz) : 0.0;
    return FromTone(report.fundamentalDbfs, dReferenceDbSpl, correction, error);
}

double SplCalibration::ToDbSpl(double dDbfs) const
{
    return m_bCalibrated ? dDbfs + m_dOffsetDb : std::numeric_limits<double>::quiet_NaN();
}

double SplCalibration::PascalAtFullScale() const
{
    // Pressure is an amplitude, hence the 20: an offset of 120 dB gives 20e-6 * 10^6 = 20 Pa.
    return m_bCalibrated ? kReferencePascal * std::pow(10.0, m_dOffsetDb / 20.0)
                         : std::numeric_limits<double>::quiet_NaN();
}
