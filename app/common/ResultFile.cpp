// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/ResultFile.h"

#include "app/common/ExportFile.h"
#include "platform/core/CFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file made for a result that has not come yet, removed by a signal that
// ends the program meanwhile. Filled and cleared with the signals blocked;
// the handler reads it only while s_bArmed.
char s_szMade[4096];
volatile std::sig_atomic_t s_bArmed = 0;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int nSignal)
{
    if (s_bArmed)
        ::unlink(s_szMade);
    // Then as the signal would have ended the program: its status says so.
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

} // namespace

void ResultFile::RemoveOnSignal(const std::string& path)
{
    sigset_t block, old;
    sigemptyset(&block);
    for (const int s : kEndingSignals)
        sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (path.empty() || path.size() >= sizeof s_szMade) {
        s_bArmed = 0;
    } else {
        std::memcpy(s_szMade, path.c_str(), path.size() + 1);
        s_bArmed = 1;
        static bool s_bInstalled = false;
        if (!s_bInstalled) {
            s_bInstalled = true;
            struct sigaction sa {};
            sa.sa_handler = RemoveAndEnd;
            sigemptyset(&sa.sa_mask);
            for (const int s : kEndingSignals) {
                // A signal the caller set to be ignored stays ignored.
                struct sigaction was {};
                if (sigaction(s, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
                    sigaction(s, &sa, nullptr);
            }
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

ResultFile::~ResultFile()
{
    Abandon();
}

bool ResultFile::Open(const std::string& path, std::string* pError)
{
    Abandon();
    m_path = path;
    if (path == "-") {
        m_bStdout = true;
        return true;
    }
    // Through a link, the file it points at is the one written (and the one
    // removed again when Open made it), as in every export.
    if (!ResolveWriteTarget(path.c_str(), m_path)) {
        *pError = std::strerror(errno);
        return false;
    }
    // Non-blocking, so that a named pipe nobody reads fails instead of
    // waiting for a reader.
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    m_fd = ::open(m_path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    m_bCreated = m_fd >= 0;
    if (m_fd < 0 && errno == EEXIST)
        m_fd = ::open(m_path.c_str(), flags);
    if (m_fd < 0) {
        *pError = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(m_fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        Abandon();
        *pError = "not a regular file";
        return false;
    }
    // The result goes in through a new file beside it: a folder that takes
    // none (an existing file that may be written, in a folder that may not)
    // is found now, before the measurement, not after it.
    if (!CanWriteBeside(m_path.c_str())) {
        *pError = std::strerror(errno);
        Abandon();
        return false;
    }
    if (m_bCreated)
        RemoveOnSignal(m_path);
    return true;
}

bool ResultFile::Write(const std::string& text, std::string* pError)
{
    if (m_bStdout) {
        m_bStdout = false;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
            if (n >= 0) {
                done += static_cast<size_t>(n);
            } else if (errno != EINTR) {
                *pError = std::strerror(errno);
                return false;
            }
        }
        return true;
    }
    if (m_fd < 0) {
        *pError = "not open";
        return false;
    }
    // Written beside the file and renamed over it by the program's shared
    // writer: a reader never sees half a file, and a failed write leaves the
    // one that was there. The descriptor only kept the path checked.
    ::close(m_fd);
    m_fd = -1;
    // From here the file is either the result or gone: a signal leaves it to
    // the writer, which never leaves half a file.
    RemoveOnSignal(std::string());
    const bool ok = ExportFile::Write(m_path, text, pError);
    if (!ok && m_bCreated)
        ::unlink(m_path.c_str());
    m_bCreated = false;
    return ok;
}

void ResultFile::Abandon()
{
    RemoveOnSignal(std::string());
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (m_bCreated)
            ::unlink(m_path.c_str());
    }
    m_bCreated = false;
    m_bStdout = false;
}
