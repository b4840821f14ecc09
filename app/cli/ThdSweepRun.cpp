// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ThdSweepRun.h"

#include "analysis/ThdSweepCapture.h"
#include "app/bench/ThdSweepSource.h"
#include "app/cli/PlayCaptureLoop.h"
#include "app/common/CalibrationStore.h"

#include <cstdio>

namespace {

// Runs a stepped tone measurement, over level or over frequency, and turns its outcome into a
// file, messages and an exit code. Run hands one plan to both the source that plays and the
// capture that listens, so that the two agree on the steps. After playing, the capture's state is
// looked at first, then Check judges the points, and only then is the file written. A level sweep
// also gets a printed line with its 1% level.
std::string Format(const char* format, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// The option name handed to the base follows the action; any action but MeasureThdLevel counts as
// the frequency sweep, as in Plan.
ThdSweepRun::ThdSweepRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program),
                 options.action == CommandLine::Action::MeasureThdLevel ? "--measure-thd-level" : "--measure-thd-sweep")
{
}

// A level sweep holds the frequency and steps the level; a frequency sweep holds the level and
// steps the frequency.
ThdSweepPlan ThdSweepRun::Plan(const CommandLine& options)
{
    if (options.action == CommandLine::Action::MeasureThdLevel)
        return ThdSweepPlan::Levels({options.frequencyHz, options.fromLevelDbfs, options.toLevelDbfs, options.stepDb},
                                    options.rate);
    return ThdSweepPlan::Frequencies({options.fromHz, options.toHz, options.stepsPerOctave, options.levelDbfs},
                                     options.rate);
}

int ThdSweepRun::Run()
{
    if (!OpenFile())
        return kExitFile;
    const ThdSweepPlan plan = Plan(m_options);
    ThdSweepSource source(plan);
    ThdSweepCapture capture(plan, m_options.channel);
    // The loop's source refers to the local ThdSweepSource, which therefore has to be declared
    // before the loop and outlive it.
    PlayCaptureLoop loop(
        [&source](void* pFrames, size_t nFrames, SampleFormat format) { source.Fill(pFrames, nFrames, format); },
        Setup());
    // The analysis of each step's window runs here, between two buffers: at
    // most a transform of 262144 points, a few milliseconds, well within
    // what the output has queued.
    const int code = Play(loop, [&](const float* pFrames, size_t nFrames) {
        const bool more = capture.Add(pFrames, nFrames);
        // An overload stops the source at once, whatever Add returned. The loop calls source and
        // sink on the same thread, so Stop needs no lock against Fill.
        if (capture.GetState() == ThdSweepCapture::State::Overload)
            source.Stop();
        return more;
    });
    if (code != kExitOk)
        return code;
    const char* side = m_options.channel == 1 ? "right" : "left";
    // NoOnset has two causes. This narrower one, an input that was never quiet, must be tested
    // first, or the next test would report it as a missing tone.
    if (capture.GetState() == ThdSweepCapture::State::NoOnset && !capture.QuietSeen()) {
        Fail(std::string("the input's ") + side + " channel was never quiet (below " +
             Format("%.0f dBFS", ThdSweepCapture::kOnsetPeakDbfs) + ") for " +
             Format("%.0f ms", 1000 * ThdSweepCapture::kQuietSeconds) +
             ", so the sweep's start could not be found in it (a signal or hum already there?)");
        return kExitNoSignal;
    }
    if (capture.GetState() == ThdSweepCapture::State::NoOnset) {
        Fail(std::string("no tone came back on the input's ") + side + " channel within " +
             Format("%.0f s", ThdSweepCapture::kMaxOnsetSeconds) +
             " (is the circuit connected to the output and the input, and powered?)");
        return kExitNoSignal;
    }
    const ThdSweepResult& result = capture.Result();
    // Check also returns kExitOk after a mere note, so a sweep that was cut short or has silent
    // steps is still written.
    if (const int checked = Check(result); checked != kExitOk)
        return checked;
    if (!WriteFile(result.Csv()))
        return kExitFile;
    if (LevelSweep())
        PrintOnePercent(result);
    return kExitOk;
}

int ThdSweepRun::Check(const ThdSweepResult& result) const
{
    // Names a step by the quantity that was swept: its level in a level sweep, otherwise its
    // frequency.
    const auto at = [this](const ThdSweepPoint& p) {
        return LevelSweep() ? Format("%.2f dBFS", p.levelDbfs) : Format("%.2f Hz", p.frequencyHz);
    };
    if (result.Overloaded()) {
        // An overload at the only point leaves nothing to keep, so the run fails. With more points
        // the earlier ones are still of use, and the last one is named as the place where the
        // sweep stopped.
        if (result.points.size() == 1) {
            Fail("the input overloaded (samples at full scale) at the first step, " + at(result.points[0]) +
                 ": lower " + (LevelSweep() ? "--from-level" : "--level") + " or the circuit's gain");
            return kExitNoSignal;
        }
        Fail("note: the input overloaded (samples at full scale) at " + at(result.points.back()) +
             ": the sweep stopped there (status overload)");
    }
    // An overloaded point counts as neither. Of 10 points with 3 silent and 1 overloaded, 6 are
    // measured and the run goes on; one silent point followed by an overloaded one leaves 0
    // measured and fails.
    int silent = 0, measured = 0;
    for (const ThdSweepPoint& p : result.points) {
        if (p.status == ThdPointStatus::NoSignal)
            ++silent;
        else if (p.status != ThdPointStatus::Overload)
            ++measured;
    }
    if (measured == 0) {
        Fail(std::string("no tone came back on the input's ") + (m_options.channel == 1 ? "right" : "left") +
             " channel at any step (is the circuit connected, and powered?)");
        return kExitNoSignal;
    }
    if (silent > 0)
        Fail("note: " + std::to_string(silent) + " of " + std::to_string(result.points.size()) +
             " steps brought no tone of their frequency back (status no_signal)");
    return kExitOk;
}

void ThdSweepRun::PrintOnePercent(const ThdSweepResult& result) const
{
    // With the CSV on standard output this line goes to stderr, so that it does not end up among
    // the data.
    std::FILE* out = m_options.csvPath == "-" ? stderr : stdout;
    const std::optional<double> level = result.OnePercentLevelDbfs();
    if (!level) {
        std::fprintf(out, "1%% THD+N level: not reached\n");
        return;
    }
    std::string line = "1% THD+N level: " + Format("%.1f dBFS", *level);
    // Watts are worked out only for a load above zero and a calibrated output. Without the
    // calibration a note says so, and the level is still printed.
    if (m_options.loadOhms > 0) {
        const Calibration calibration = CalibrationStore::Read(m_options.rate, m_options.rate);
        if (calibration.OutputCalibrated())
            line +=
                " (" +
                Format("%.3g W", ThdSweepResult::Watts(*level, calibration.outputVrmsAtFullScale, m_options.loadOhms)) +
                " into " + Format("%g ohm", m_options.loadOhms) + ")";
        else
            Fail("note: --load-ohms needs the output calibrated at " + std::to_string(m_options.rate) +
                 " Hz (the settings' section \"calibration\", entry \"output_" + std::to_string(m_options.rate) +
                 "\"): the level is given in dBFS only");
    }
    // The text contains a percent sign, so it is passed as an argument and not as the format.
    std::fprintf(out, "%s\n", line.c_str());
}
