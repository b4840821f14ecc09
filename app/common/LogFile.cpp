// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/LogFile.h"

#include "platform/core/CFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A number with `decimals` places (or `decimals` significant digits when
// `general`), or nothing when it does not hold; -inf (silence) as "-inf".
void Field(std::string& line, double value, int decimals, bool general = false)
{
    line += ',';
    if (std::isnan(value))
        return;
    if (std::isinf(value)) {
        line += value < 0 ? "-inf" : "inf";
        return;
    }
    // A figure that rounds to zero reads 0, not -0.
    if (!general && std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    char text[64];
    const auto format = general ? std::chars_format::general : std::chars_format::fixed;
    const auto r = std::to_chars(text, text + sizeof text, value, format, decimals);
    line.append(text, r.ptr);
}

// Syncs the folder that holds path, so that a file just made stays found
// after a power cut.
void SyncFolder(const std::string& path)
{
    std::string copy = path;
    const int fd = ::open(::dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const char LogFile::kHeader[] = "elapsed_s,time,frequency_hz,frequency_ppm,left_rms_dbfs,right_rms_dbfs,left_vrms,"
                                "right_vrms,thdn_db,thd_db,status";

const char LogFile::kNotALog[] = "it holds something else than a log of these columns (choose a new file)";

std::string LogFile::WallClock(int64_t msSince1970)
{
    const std::time_t seconds = static_cast<std::time_t>(msSince1970 / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string out(text, n);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(msSince1970 % 1000));
    return out + ms;
}

std::string LogFile::Line(const LogRow& row)
{
    std::string line;
    Field(line, row.elapsedSeconds, 3);
    line.erase(0, 1); // the first field has no comma before it
    line += ',' + WallClock(row.wallClockMs);
    Field(line, row.frequencyHz, 4);
    Field(line, row.frequencyPpm, 2);
    Field(line, row.rmsDbfs[0], 2);
    Field(line, row.rmsDbfs[1], 2);
    Field(line, row.vrms[0], 6, true);
    Field(line, row.vrms[1], 6, true);
    Field(line, row.thdnDb, 2);
    Field(line, row.thdDb, 2);
    line += ',';
    line += LogStatusName(row.status);
    line += '\n';
    return line;
}

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Open(const std::string& path, std::string* pError)
{
    Close();
    m_error.clear();
    m_nRows = 0;
    m_path = path;
    if (path == "-") {
        m_bStdout = true;
        m_fd = STDOUT_FILENO;
        if (WriteWhole(std::string(kHeader) + '\n'))
            return true;
        *pError = std::strerror(errno);
        m_fd = -1;
        return false;
    }
    std::string target;
    if (!ResolveWriteTarget(path.c_str(), target)) {
        *pError = std::strerror(errno);
        return false;
    }
    // Non-blocking, so that a named pipe nobody reads fails instead of
    // waiting for a reader; then refused, as no plain file. Appending, so
    // that each row lands at the end whatever else writes to the file.
    m_fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (m_fd < 0) {
        *pError = std::strerror(errno);
        return false;
    }
    if (!Continue(pError)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    SyncFolder(target);
    return true;
}

// The header in a new (empty) file; in one that holds a log, its broken last
// line ended.
bool LogFile::Continue(std::string* pError)
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *pError = "not a regular file";
        return false;
    }
    if (st.st_size == 0) {
        if (WriteWhole(std::string(kHeader) + '\n') && ::fdatasync(m_fd) == 0)
            return true;
        *pError = std::strerror(errno);
        return false;
    }
    const std::string header = std::string(kHeader) + '\n';
    std::string first(header.size(), '\0');
    const ssize_t n = ::pread(m_fd, first.data(), first.size(), 0);
    if (n != static_cast<ssize_t>(first.size()) || first != header) {
        *pError = kNotALog;
        return false;
    }
    char last = '\n';
    if (::pread(m_fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && !WriteWhole("\n")) {
        *pError = std::strerror(errno);
        return false;
    }
    return true;
}

bool LogFile::WriteWhole(const std::string& text)
{
    const off_t before = m_bStdout ? 0 : ::lseek(m_fd, 0, SEEK_END);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // Standard output a slow reader holds up: wait for it.
            ::usleep(10000);
            continue;
        }
        const int saved = n < 0 ? errno : ENOSPC;
        // A file keeps whole lines only.
        if (!m_bStdout && done > 0 && before >= 0)
            (void)!::ftruncate(m_fd, before);
        errno = saved;
        return false;
    }
    return true;
}

bool LogFile::Append(const LogRow& row)
{
    if (Failed() || m_fd < 0)
        return false;
    if (!WriteWhole(Line(row)))
        return Fail(std::strerror(errno));
    // A pipe or a terminal has nothing to sync (EINVAL); a file must be on
    // the disk before the next row.
    if (!m_bStdout && ::fdatasync(m_fd) != 0 && errno != EINVAL)
        return Fail(std::strerror(errno));
    ++m_nRows;
    return true;
}

bool LogFile::Fail(const std::string& what)
{
    m_error = what;
    Close();
    return false;
}

void LogFile::Close()
{
    if (m_fd >= 0 && !m_bStdout)
        ::close(m_fd);
    m_fd = -1;
    m_bStdout = false;
}
