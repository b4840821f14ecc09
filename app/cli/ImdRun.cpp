// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ImdRun.h"

#include "analysis/ImdCsv.h"
#include "app/cli/DistortionRun.h"
#include "app/cli/PlayCaptureLoop.h"
#include "app/cli/SettledStretch.h"
#include "audio/TwoToneSource.h"

#include <algorithm>
#include <cmath>

// Measures intermodulation from two tones played together and captured back. Run opens the output
// file, captures a settled stretch, has Measure analyse it in overlapping windows and writes the
// combined report if Check accepts it. Each step that fails ends the run with its own exit code,
// and unlike the distortion run there is one capture, with no search for bursts.
ImdRun::ImdRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-imd")
{
}

int ImdRun::Run()
{
    if (!OpenFile())
        return kExitFile;
    std::vector<float> stretch;
    if (const int code = Capture(stretch); code != kExitOk)
        return code;
    const ImdReport report = Measure(stretch, m_options.imd, m_options.rate);
    if (const int code = Check(report); code != kExitOk)
        return code;
    if (!WriteFile(ImdCsv(report, m_options.imd, m_options.levelDbfs)))
        return kExitFile;
    return kExitOk;
}

ImdReport ImdRun::Measure(const std::vector<float>& stretch, const ImdSettings& settings, double sampleRate)
{
    const auto length = static_cast<size_t>(ToneAnalyzer::WindowFor(sampleRate));
    // A stretch shorter than a window is reported as no signal. This also keeps the loop below
    // within the stretch, as WindowStarts would still return the start 0.
    if (stretch.size() < length) {
        ImdReport none;
        none.status = ImdStatus::NoSignal;
        return none;
    }
    Intermodulation imd;
    std::vector<ImdReport> reports;
    std::vector<float> window(length);
    for (size_t start : DistortionRun::WindowStarts(stretch.size(), length)) {
        // Scales 16-bit steps to a full scale of 1: -32768 becomes -1.
        for (size_t i = 0; i < length; ++i)
            window[i] = stretch[start + i] * (1.0f / 32768.0f);
        reports.push_back(imd.Analyze(window.data(), static_cast<int>(length), sampleRate, settings));
    }
    return Intermodulation::Combine(reports);
}

int ImdRun::Capture(std::vector<float>& stretch)
{
    const double rate = m_options.rate;
    const ImdSettings& imd = m_options.imd;
    SettledStretch::Settings settings;
    // The gap watch follows the low tone: the sum is never near silence for
    // a quarter of its period.
    settings.frequencyHz = imd.f1Hz;
    settings.sampleRate = rate;
    // The time is a constant here, not an option, and is raised to one window where the rate's
    // window is longer.
    settings.wanted = std::max(static_cast<size_t>(std::lround(kMeasuredSeconds * rate)),
                               static_cast<size_t>(ToneAnalyzer::WindowFor(rate)));
    settings.minSettle = static_cast<size_t>(kMinSettleSeconds * rate);
    settings.maxSettle = static_cast<size_t>(kMaxSettleSeconds * rate);
    settings.afterOnset = static_cast<size_t>(kAfterOnsetSeconds * rate);
    // Converted from dBFS to 16-bit steps and rounded up: a level of -60 dBFS, for instance, would
    // be 32.77 and give 33.
    settings.onsetPeak = std::ceil(32768.0 * std::pow(10.0, kOnsetPeakDbfs / 20.0));
    settings.maxGaps = kMaxGaps;
    settings.channel = m_options.channel;

    SettledStretch settled(settings, [this] { Fail("the tones came back with a gap; measuring again"); });
    TwoToneSource tones(rate, imd.f1Hz, imd.f2Hz, imd.ratio, m_options.levelDbfs);
    // The lambda plays from its own copy of the source; mutable lets FillStereo change that copy,
    // which lives on from one block to the next.
    PlayCaptureLoop loop([tones](void* pFrames, size_t nFrames,
                                 SampleFormat format) mutable { tones.FillStereo(pFrames, nFrames, format); },
                         Setup());
    // The stretch takes in each captured block, and what Add returns tells the loop whether to go
    // on.
    if (const int code =
            Play(loop, [&](const float* pFrames, size_t nFrames) { return settled.Add(pFrames, nFrames); });
        code != kExitOk)
        return code;
    // Giving up over gaps does not show in Play's code, so it is asked separately before the
    // samples are used.
    if (settled.TooManyGaps()) {
        Fail("the tones came back with a gap " + std::to_string(settled.Gaps()) +
             " times (is the system too busy, or a connection loose?)");
        return kExitNoDevice;
    }
    stretch = settled.Samples();
    return kExitOk;
}

int ImdRun::Check(const ImdReport& report) const
{
    const char* channel = m_options.channel == 1 ? "right" : "left";
    switch (report.status) {
    case ImdStatus::Ok:
        return kExitOk;
    case ImdStatus::Overload:
        Fail("the input overloaded (samples at full scale): lower --level or the circuit's gain");
        return kExitNoSignal;
    case ImdStatus::NoSignal:
        Fail(std::string("the two tones did not both come back on the input's ") + channel +
             " channel (is the circuit connected to the output and the input, and powered?)");
        return kExitNoSignal;
    // Takes the remaining statuses, whose reason comes from StatusText, so a status added later
    // still ends without a result.
    default:
        Fail(std::string("the tones cannot be measured: ") + Intermodulation::StatusText(report.status));
        return kExitNoSignal;
    }
}
