// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/LogRun.h"

#include "analysis/SignalLog.h"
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

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t s_nStopSignal = 0;

void OnStopSignal(int nSignal)
{
    s_nStopSignal = nSignal;
}

// While it lives, the stop signals only set s_nStopSignal, which the capture
// looks at with every buffer (at most 43 ms apart): the log then ends as
// after its duration. A signal the caller set to be ignored stays ignored.
class StopSignals {
  public:
    StopSignals()
    {
        s_nStopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            sigaction(kStopSignals[i], nullptr, &m_saved[i]);
            if (m_saved[i].sa_handler != SIG_IGN)
                sigaction(kStopSignals[i], &sa, nullptr);
        }
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &m_saved[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction m_saved[std::size(kStopSignals)]{};
};

const char* SignalName(int nSignal)
{
    return nSignal == SIGINT ? "SIGINT" : nSignal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

} // namespace

LogRun::LogRun(const CommandLine& options, std::string program) : MeasureRun(options, std::move(program), "--log") {}

int LogRun::Run()
{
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
    uint64_t taken = 0;
    const auto onRow = [&file](const LogRow& row) { file.Append(row); };

    PlayCaptureLoop::Setup setup = Setup();
    setup.play = false;
    PlayCaptureLoop loop([](void*, size_t, SampleFormat) {}, setup);
    const int code = Play(loop, [&](const float* pFrames, size_t nFrames) {
        if (s_nStopSignal != 0)
            return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(nFrames, wanted - taken));
        log.Push(pFrames, n, onRow);
        taken += n;
        return taken < wanted && !file.Failed();
    });
    if (file.Failed()) {
        Fail(ExportFile::CannotWriteLine(m_options.csvPath, "--log", file.Error()) + " after " +
             std::to_string(file.Rows()) + " rows; the log stopped, the rows written are kept");
        return kExitFile;
    }
    if (s_nStopSignal != 0)
        Fail(std::string("stopped by ") + SignalName(s_nStopSignal) + " after " + std::to_string(file.Rows()) +
             " rows");
    return code;
}
