// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/OctaveRun.h"

#include "analysis/MicCalibrationFile.h"
#include "app/cli/StopSignals.h"
#include "app/common/CalibrationStore.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A figure with `decimals` places whatever the locale; -inf for silence.
std::string Fixed(double value, int decimals)
{
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

const char* WeightingName(Weighting w)
{
    return w == Weighting::A ? "A" : w == Weighting::C ? "C" : "Z";
}

} // namespace

OctaveRun::OctaveRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-octave")
{
}

std::string OctaveRun::Csv(const OctaveMeter& meter, const Calibration& calibration)
{
    std::string text = "nominal_hz,mid_hz,low_hz,high_hz,level_dbfs,level_dbv,resolved\n";
    const BandLevels leq = meter.Leq().Leq();
    const auto& bands = meter.Bands().Bands();
    const size_t resolved = meter.FirstResolvedBand();
    for (size_t i = 0; i < bands.size() && i < leq.power.size(); ++i) {
        const OctaveBands::Band& b = bands[i];
        text += b.label + ',' + Fixed(b.midHz, 3) + ',' + Fixed(b.lowHz, 3) + ',' + Fixed(b.highHz, 3) + ',' +
                Fixed(OctaveBands::Dbfs(leq.power[i]), 2) + ',' +
                Fixed(OctaveBands::Dbv(leq.power[i], calibration), 2) + ',' + (i >= resolved ? "1" : "0") + '\n';
    }
    return text;
}

int OctaveRun::Run()
{
    if (!OpenFile())
        return kExitFile;
    MicCalibration mic;
    if (!m_options.micCalibrationPath.empty()) {
        std::string error;
        if (!MicCalibrationFile::Load(m_options.micCalibrationPath, mic, error)) {
            Fail("option --mic-calibration: " + m_options.micCalibrationPath +
                 " is no microphone calibration (lines of \"frequency dB [phase]\"): " + error);
            return kExitUsage;
        }
    }
    const double rate = m_options.rate;
    OctaveMeter meter(static_cast<OctaveBands::Fraction>(m_options.bandsPerOctave), m_options.weighting, rate, 0, mic);
    const StopSignals stop;
    const auto wanted = static_cast<uint64_t>(std::llround(m_options.durationSeconds * rate));
    uint64_t taken = 0;
    bool overload = false;
    std::vector<float> channel;
    PlayCaptureLoop::Setup setup = Setup();
    setup.play = false;
    PlayCaptureLoop loop([](void*, size_t, SampleFormat) {}, setup);
    const int code = Play(loop, [&](const float* pFrames, size_t nFrames) {
        if (StopSignals::Caught() != 0)
            return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(nFrames, wanted - taken));
        channel.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const float s = pFrames[2 * i + static_cast<size_t>(m_options.channel)];
            overload = overload || std::fabs(s) >= kOverloadSteps;
            channel[i] = s * (1.0f / 32768.0f);
        }
        meter.Push(channel.data(), n);
        taken += n;
        return taken < wanted && !overload;
    });
    if (code != kExitOk)
        return code;
    if (overload) {
        Fail("the input overloaded (samples at full scale): lower the level at the input");
        return kExitNoSignal;
    }
    if (StopSignals::Caught() != 0)
        Fail(std::string("stopped by ") + StopSignals::Name(StopSignals::Caught()) + " after " +
             Fixed(static_cast<double>(taken) / rate, 1) + " s");
    if (meter.Transforms() == 0) {
        Fail("nothing measured: the input gave less than one transform of " + std::to_string(OctaveMeter::kSize) +
             " samples");
        return kExitNoSignal;
    }
    if (!WriteFile(Csv(meter, CalibrationStore::Read(m_options.rate, m_options.rate))))
        return kExitFile;
    const auto& bands = meter.Bands().Bands();
    std::printf("Leq (%s) %s dBFS over %s s, %zu bands of 1/%d octave from %s to %s Hz%s\n",
                WeightingName(m_options.weighting), Fixed(OctaveBands::Dbfs(meter.Leq().Leq().overall), 2).c_str(),
                Fixed(meter.Leq().Elapsed(), 1).c_str(), bands.size(), m_options.bandsPerOctave,
                bands.front().label.c_str(), bands.back().label.c_str(),
                mic.Empty() ? "" : ", the microphone's calibration taken off");
    return kExitOk;
}
