// SPDX-License-Identifier: GPL-3.0-or-later
// The file a log ("记录", `soundlab --log`) is written to as it goes: a CSV
// header line, then one line per row, each appended with one write(2) and
// made durable with fdatasync(2) before the next row is measured, so that a
// crash or a pulled plug loses at most the row being written. fdatasync
// rather than fsync: it carries the data and the file's length, all a reader
// needs, without the modification time's extra journal write. A new file's
// folder entry is synced once, after the header. An existing file that
// starts with the same header is continued (a broken last line ended first),
// any other is refused: a log never overwrites anything. On the first failed
// write (a full disk, a size limit, a device gone) the half row is cut off
// again, the file closed with every whole row in it, and Error() says why;
// the log then takes no more rows. "-" stands for standard output (nothing
// to sync). Used by LogRun (the command line) and the log window.
#pragma once

#include "analysis/LogRow.h"

#include <string>

class LogFile {
  public:
    // The first line of every log.
    static const char kHeader[];
    // Open's reason for a file that holds something else.
    static const char kNotALog[];
    // The row as a line of the CSV, with its newline: numbers with a dot
    // whatever the locale, an empty field for a figure that does not hold.
    static std::string Line(const LogRow& row);
    // ISO 8601 in UTC to the millisecond: "2027-01-03T00:21:29.250Z".
    static std::string WallClock(int64_t msSince1970);

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the file with the header, or continues a log already there;
    // false, with the reason in *pError (English), when it cannot.
    bool Open(const std::string& path, std::string* pError);
    // Appends the row and syncs it; false once the file failed (now or
    // before), with the reason in Error(). Nothing is written after a
    // failure.
    bool Append(const LogRow& row);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Rows this object appended.
    long Rows() const { return m_nRows; }
    const std::string& Path() const { return m_path; }

  private:
    // Writes all of text at the end; false with errno set, the file cut
    // back to where it was.
    bool WriteWhole(const std::string& text);
    bool Continue(std::string* pError);
    bool Fail(const std::string& what);

    std::string m_path;
    int m_fd = -1;
    bool m_bStdout = false;
    long m_nRows = 0;
    std::string m_error;
};
