// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SignalLog.h"

#include "analysis/VoltLevels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest power of two from the analysis' shortest window up to n and
// nMax; 0 when even the shortest is more than n.
int WindowWithin(size_t n, int nMax)
{
    // Doubles from the shortest window while the next size still fits both limits. At 48000 Hz
    // three quarters of a second is 36000 frames, which gives 32768 when nMax allows it.
    int w = ToneAnalyzer::kMinWindow;
    while (static_cast<size_t>(w) * 2 <= n && w * 2 <= nMax)
        w *= 2;
    // The loop tests only doubled sizes, so the starting size is checked against n here.
    return static_cast<size_t>(w) <= n ? w : 0;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

SignalLog::SignalLog() : m_pAnalyzer(std::make_unique<ToneAnalyzer>()) {}

void SignalLog::Start(const Settings& settings, unsigned nRate)
{
    m_settings = settings;
    m_settings.intervalSeconds = std::clamp(settings.intervalSeconds, kMinIntervalSeconds, kMaxIntervalSeconds);
    m_settings.channel = settings.channel == 1 ? 1 : 0;
    m_nRate = nRate;
    // Whole frames, so that rows are timed by counting samples. A rate of 0 gives 0 frames, on
    // which Push returns at once.
    m_nIntervalFrames = static_cast<size_t>(std::llround(m_settings.intervalSeconds * nRate));
    const size_t window = static_cast<size_t>(ToneAnalyzer::WindowFor(nRate));
    // History and window buffer are replaced together, so a full window can always be held. When
    // the length is unchanged both are reused, and Clear drops the earlier stream's frames.
    if (!m_pHistory || m_window.size() != window) {
        m_pHistory = std::make_unique<SampleHistory>(window);
        m_window.assign(window, 0.0f);
    }
    m_pHistory->Clear();
    m_nFramesInInterval = 0;
    m_sumSquares[0] = m_sumSquares[1] = 0;
    m_bOverload = false;
    m_nRows = 0;
    m_dReferenceHz = 0;
}

void SignalLog::Push(const float* pFrames, size_t nFrames, const RowSink& onRow)
{
    if (m_nIntervalFrames == 0 || pFrames == nullptr)
        return;
    while (nFrames > 0) {
        // Cuts the buffer at interval ends. With 4800 frames per interval and 4000 already in, a
        // buffer of 2000 gives 800 to this row and 1200 to the next; a long buffer can yield
        // several rows.
        const size_t n = std::min(nFrames, m_nIntervalFrames - m_nFramesInInterval);
        m_pHistory->Push(pFrames, n);
        for (int c = 0; c < 2; ++c) {
            const ChannelLevels levels = MeasureLevels(pFrames, n, c);
            const double rms = levels.rms * 32768.0;
            // Mean square times frames is a sum of squares, so pieces of unequal length add up to
            // the interval's true RMS.
            m_sumSquares[c] += rms * rms * static_cast<double>(n);
            m_bOverload = m_bOverload || levels.overload;
        }
        m_nFramesInInterval += n;
        pFrames += 2 * n;
        nFrames -= n;
        if (m_nFramesInInterval == m_nIntervalFrames) {
            const LogRow row = MakeRow();
            // Only the level sums and the overload flag start afresh. The history runs on, so a
            // tone window may reach back into earlier intervals.
            m_nFramesInInterval = 0;
            m_sumSquares[0] = m_sumSquares[1] = 0;
            m_bOverload = false;
            onRow(row);
        }
    }
}

LogRow SignalLog::MakeRow()
{
    ++m_nRows;
    LogRow row;
    row.elapsedSeconds = static_cast<double>(m_nRows) * static_cast<double>(m_nIntervalFrames) / m_nRate;
    row.wallClockMs = NowMs();
    for (int c = 0; c < 2; ++c) {
        const double rms = std::sqrt(m_sumSquares[c] / static_cast<double>(m_nIntervalFrames)) / 32768.0;
        // The root of 2 makes a full-scale sine, RMS 0.7071, read 0 dBFS. Digital silence gives
        // minus infinity.
        row.rmsDbfs[c] = 20.0 * std::log10(rms * std::sqrt(2.0));
        const std::optional<double> volts = InputVolts(rms, m_settings.calibration);
        row.vrms[c] = volts ? *volts : kNaN;
    }
    row.frequencyHz = row.frequencyPpm = row.thdnDb = row.thdDb = kNaN;
    const int nFull = static_cast<int>(m_window.size());
    const int nWindow = WindowWithin(m_pHistory->Size(), nFull);
    ToneReport report;
    if (nWindow > 0 && m_pHistory->Latest(m_settings.channel, static_cast<size_t>(nWindow), m_window.data()))
        report = m_pAnalyzer->Analyze(m_window.data(), nWindow, m_nRate);
    // Overload on either channel at any time in the interval outranks the tone's result, but the
    // tone's values are still filled in below.
    row.status = m_bOverload || report.status == ToneStatus::Overload ? LogStatus::Overload
                 : report.tone                                        ? LogStatus::Ok
                                                                      : LogStatus::NoSignal;
    if (!report.tone)
        return row;
    row.thdnDb = report.thdnDb;
    row.thdDb = report.harmonicsInBand > 0 ? report.thdDb : kNaN;
    // Until the history holds half a full window, frequency and ppm stay NaN.
    if (2 * nWindow >= nFull) {
        row.frequencyHz = CounterFrequency(report, nWindow);
        // The first row with status Ok sets the reference, and its own deviation is 0. From 1000
        // Hz, a later 1000.01 Hz reads 10 ppm.
        if (m_dReferenceHz == 0 && row.status == LogStatus::Ok)
            m_dReferenceHz = row.frequencyHz;
        if (m_dReferenceHz > 0)
            row.frequencyPpm = (row.frequencyHz - m_dReferenceHz) / m_dReferenceHz * 1e6;
    }
    return row;
}

double SignalLog::CounterFrequency(const ToneReport& report, int nWindow)
{
    const int nShort = std::min(nWindow, WindowWithin(static_cast<size_t>(m_nRate) * 3 / 4, nWindow));
    // Without a shorter window to read, the report's own frequency stands.
    if (nShort <= 0 || nShort >= nWindow)
        return report.frequencyHz;
    const float* pNewest = m_window.data() + (nWindow - nShort);
    // A tone the whole window holds is read in the newest samples at its own
    // bin; only a change needs their whole analysis.
    if (const std::optional<double> near =
            m_pAnalyzer->FrequencyNear(pNewest, nShort, m_nRate, report.frequencyHz, report.fundamentalRms))
        return *near;
    const ToneReport quick = m_pAnalyzer->Analyze(pNewest, nShort, m_nRate);
    return quick.status != ToneStatus::NoSignal ? quick.frequencyHz : report.frequencyHz;
}
