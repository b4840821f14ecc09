// SPDX-License-Identifier: GPL-3.0-or-later
// One row of a log ("记录", `soundlab --log`): what the input held over one
// interval. SignalLog makes the rows, LogFile (app/common) writes them as CSV lines and
// the log window plots them.
#pragma once

#include <cstdint>
#include <string>

enum class LogStatus {
    Ok,       // a tone stands above the noise: every figure holds
    NoSignal, // no tone: only the levels hold
    Overload, // a sample at full scale within the interval
};

struct LogRow {
    double elapsedSeconds = 0; // captured time from the start of the log to the row's end
    int64_t wallClockMs = 0;   // when the row was made: milliseconds since 1970 (UTC)
    // The counter's figure and its offset from the first valid one, in
    // parts per million; both NaN without a tone.
    double frequencyHz = 0;
    double frequencyPpm = 0;
    // RMS of each channel over the interval, AES17 dBFS (-inf for silence),
    // and in volts at the input jack: NaN when the input is not calibrated.
    double rmsDbfs[2] = {0, 0};
    double vrms[2] = {0, 0};
    // Of the channel measured, over the newest analysis window, relative to
    // the fundamental; NaN without a tone (THD also without a harmonic
    // below half the rate).
    double thdnDb = 0;
    double thdDb = 0;
    LogStatus status = LogStatus::NoSignal;
};

// "ok", "no_signal" or "overload", as the log's status column writes it.
inline const char* LogStatusName(LogStatus status)
{
    switch (status) {
    case LogStatus::Ok:
        return "ok";
    case LogStatus::Overload:
        return "overload";
    case LogStatus::NoSignal:
        break;
    }
    return "no_signal";
}
