// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/LogRun.h"

#include "analysis/SignalLog.h"
#include "app/cli/StopSignals.h"
#include "app/common/CalibrationStore.h"
#include "app/common/ExportFile.h"
#include "app/common/LogFile.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>

// The command line takes the intervals the engine makes rows at.
static_assert(CommandLine::kMinIntervalSeconds == SignalLog::kMinIntervalSeconds &&
              CommandLine::kMaxIntervalSeconds == SignalLog::kMaxIntervalSeconds);

LogRun::LogRun(const CommandLine& options, std::string program) : MeasureRun(options, std::move(program), "--log") {}

int LogRun::Run()
{
    // Rows go through this file and not the base class's result file, so the messages below name
    // "--log" themselves.
    LogFile file;
    std::string error;
    if (!file.Open(m_options.csvPath, &error)) {
        Fail(ExportFile::CannotWriteLine(m_options.csvPath, "--log", error));
        return kExitFile;
    }
    const StopSignals stop;
    SignalLog::Settings settings;
    settings.intervalSeconds = m_options.intervalSeconds;
    settings.channel = m_options.channel;
    settings.calibration = CalibrationStore::Read(m_options.rate, m_options.rate);
    SignalLog log;
    log.Start(settings, m_options.rate);
    // 0: until a signal stops it.
    const uint64_t wanted = m_options.durationSeconds > 0
                                ? static_cast<uint64_t>(std::llround(m_options.durationSeconds * m_options.rate))
                                : UINT64_MAX;
    // Frames logged so far. It cannot pass wanted, so the subtraction in the sink does not wrap:
    // with 72000 wanted and 71000 taken, a buffer of 2400 frames gives 1000.
    uint64_t taken = 0;
    const auto onRow = [&file](const LogRow& row) { file.Append(row); };

    PlayCaptureLoop::Setup setup = Setup();
    // No output device is looked up or opened, so the empty source below is not called.
    setup.play = false;
    PlayCaptureLoop loop([](void*, size_t, SampleFormat) {}, setup);
    const int code = Play(loop, [&](const float* pFrames, size_t nFrames) {
        // Signals are polled as buffers arrive; the buffer in hand when one is seen is not logged.
        if (StopSignals::Caught() != 0)
            return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(nFrames, wanted - taken));
        log.Push(pFrames, n, onRow);
        taken += n;
        return taken < wanted && !file.Failed();
    });
    // Checked before the loop's own code, because a failed write also ends the sink with false,
    // which Play reports as kExitOk.
    if (file.Failed()) {
        Fail(ExportFile::CannotWriteLine(m_options.csvPath, "--log", file.Error()) + " after " +
             std::to_string(file.Rows()) + " rows; the log stopped, the rows written are kept");
        return kExitFile;
    }
    // A signal is a normal end: the line is information, and the code stays what Play returned.
    if (StopSignals::Caught() != 0)
        Fail(std::string("stopped by ") + StopSignals::Name(StopSignals::Caught()) + " after " +
             std::to_string(file.Rows()) + " rows");
    return code;
}
