// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/OctaveRun.h"

#include "analysis/MicCalibrationFile.h"
#include "app/cli/StopSignals.h"
#include "app/common/CalibrationStore.h"
#include "app/common/MicrophoneStore.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A figure with `decimals` places whatever the locale; "silent" for a band
// that held no signal at all (digital silence), which has no level in dB;
// nothing for a figure that does not apply (a unit not calibrated).
std::string Fixed(double value, int decimals)
{
    // NaN marks a figure that does not apply and survives addition, so a level plus an unknown
    // offset also ends up as an empty field.
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return "silent";
    char text[64];
    // to_chars writes a point as decimal sign, where a comma would split a CSV column. It adds no
    // terminating null, hence the end pointer.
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

std::string OctaveRun::Csv(const OctaveMeter& meter, const Calibration& calibration, const SplCalibration& spl)
{
    std::string text = "nominal_hz,mid_hz,low_hz,high_hz,level_dbfs,level_dbv,level_dbspl,resolved\n";
    // Without bands the result is the header line alone.
    if (meter.Bands() == nullptr)
        return text;
    const std::vector<double> dbfs = meter.BandDb();
    const auto& bands = meter.Bands()->Bands();
    const size_t resolved = meter.FirstResolvedBand();
    // The offset from dBFS to dBV: 2 V RMS at full scale gives 6.02 dB, so -20 dBFS becomes -13.98
    // dBV. Uncalibrated it is NaN, which empties the column.
    const double voltsDb = calibration.InputCalibrated() ? 20 * std::log10(calibration.inputVrmsAtFullScale) : NAN;
    for (size_t i = 0; i < bands.size() && i < dbfs.size(); ++i) {
        const OctaveBands::Band& b = bands[i];
        // The last column compares the row's index with the first resolved band: if that is 3,
        // rows 0 to 2 get 0 and the rest 1.
        text += b.label + ',' + Fixed(b.midHz, 3) + ',' + Fixed(b.lowHz, 3) + ',' + Fixed(b.highHz, 3) + ',' +
                Fixed(dbfs[i], 2) + ',' + Fixed(dbfs[i] + voltsDb, 2) + ',' +
                Fixed(spl.Calibrated() ? spl.ToDbSpl(dbfs[i]) : NAN, 2) + ',' + (i >= resolved ? "1" : "0") + '\n';
    }
    return text;
}

int OctaveRun::Run()
{
    if (!OpenFile())
        return kExitFile;
    // The microphone the settings keep (the spectrum window's "麦克风…"),
    // unless a file is named.
    MicCalibration mic = MicrophoneStore::Read().calibration;
    // A named file takes the place of the stored microphone. It is loaded before capture starts,
    // so a faulty one costs no measuring time.
    if (!m_options.micCalibrationPath.empty()) {
        std::string error;
        if (!MicCalibrationFile::Load(m_options.micCalibrationPath, mic, error)) {
            Fail("option --mic-calibration: " + m_options.micCalibrationPath +
                 " is no microphone calibration (lines of \"frequency dB [phase]\"): " + error);
            return kExitUsage;
        }
    }
    const double rate = m_options.rate;
    OctaveMeter::Settings bands;
    // The cast does no checking of its own; OctaveOptions::Take stores no number but 1, 3, 6 or
    // 12.
    bands.fraction = static_cast<OctaveBands::Fraction>(m_options.bandsPerOctave);
    bands.weighting = m_options.weighting;
    OctaveStream stream(bands, rate, mic);
    const StopSignals stop;
    // Counted in frames: 10 s at 44100 Hz is 441000.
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
        // Trims the last buffer so that exactly the wanted frames are measured.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(nFrames, wanted - taken));
        channel.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Samples are interleaved in pairs, so frame 5 of channel 1 is at index 11.
            const float s = pFrames[2 * i + static_cast<size_t>(m_options.channel)];
            // Compared before scaling, since the threshold is in 16-bit steps. The flag stays set
            // once raised.
            overload = overload || std::fabs(s) >= kOverloadSteps;
            channel[i] = s * (1.0f / 32768.0f);
        }
        stream.Push(channel.data(), n);
        taken += n;
        // An overload ends the capture at once, because the run is discarded for it below.
        return taken < wanted && !overload;
    });
    if (code != kExitOk)
        return code;
    // This return and the one above come before WriteFile, so neither an overload nor a device
    // failure leaves figures in the file.
    if (overload) {
        Fail("the input overloaded (samples at full scale): lower the level at the input");
        return kExitNoSignal;
    }
    // Not an error: what was captured up to the signal goes on to be written. With 96000 frames
    // taken at 48000 Hz the message says 2.0 s.
    if (StopSignals::Caught() != 0)
        Fail(std::string("stopped by ") + StopSignals::Name(StopSignals::Caught()) + " after " +
             Fixed(static_cast<double>(taken) / rate, 1) + " s");
    // An early signal can leave too few samples for a single transform, and then there are no
    // levels to report.
    if (stream.Transforms() == 0) {
        Fail("nothing measured: the input gave less than one transform of " + std::to_string(OctaveStream::kSize) +
             " samples");
        return kExitNoSignal;
    }
    const OctaveMeter& meter = stream.Meter();
    const SplCalibration spl = MicrophoneStore::ReadSpl(m_options.rate);
    if (!WriteFile(Csv(meter, CalibrationStore::Read(m_options.rate, m_options.rate), spl)))
        return kExitFile;
    const auto& list = meter.Bands()->Bands();
    const double overall = meter.OverallDb();
    std::string levelText = "silent (the input held no signal at all)";
    // Digital silence has no finite level in dB, so the text set above stands.
    if (std::isfinite(overall))
        levelText = Fixed(overall, 2) + " dBFS" +
                    (spl.Calibrated() ? ", " + Fixed(spl.ToDbSpl(overall), 2) + " dB SPL" : std::string());
    std::printf("Leq (%s) %s over %s s, %zu bands of 1/%d octave from %s to %s Hz%s\n",
                WeightingName(m_options.weighting), levelText.c_str(), Fixed(meter.Elapsed(), 1).c_str(), list.size(),
                m_options.bandsPerOctave, list.front().label.c_str(), list.back().label.c_str(),
                mic.Empty() ? "" : ", the microphone's calibration taken off");
    return kExitOk;
}
