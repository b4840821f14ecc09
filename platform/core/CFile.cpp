// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/CFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps one POSIX descriptor behind a mutex, with -1 meaning closed. Open prepares and checks a
// new descriptor on its own and stores it only once it is usable; the other methods work on
// whatever is stored. Reads and writes share the descriptor's one offset, so a Seek followed by a
// Read is two locked steps, and another thread may move the position in between. The two free
// functions do not use the class: WriteWholeFile checks the target with IsReplaceablePath, fills a
// file beside it and renames that into place.
CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(const char* path, UINT flags)
{
    // The old file goes first, so a failed open leaves the object closed.
    Close();
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return FALSE;
    }
    int oflags = O_CLOEXEC;
    // The low two bits hold the access mode: modeCreate | modeReadWrite is 0x1002, which gives 2
    // here and ends as O_RDWR | O_CREAT | O_TRUNC.
    const UINT access = flags & 0x3;
    const bool writing = access == modeWrite || access == modeReadWrite;
    if (access == modeReadWrite)
        oflags |= O_RDWR;
    else if (access == modeWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    const int fd = ::open(path, oflags, 0644);
    if (fd < 0)
        return FALSE;
    struct stat st;
    // POSIX lets a folder be opened for reading, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return FALSE;
    }
    // shareCompat is 0, so a writer that names no share flag takes the lock as well. Readers never
    // ask for it.
    const UINT share = flags & 0x70;
    if (writing && (share == shareCompat || share == shareExclusive)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // close may change errno, which the caller reads to learn why the open failed.
            const int e = errno;
            ::close(fd);
            errno = e;
            return FALSE;
        }
    }
    // Locked only from here on, because Close above takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lk(m_mutex);
    m_fd = fd;
    m_bReadFailed = false;
    m_strPath = path;
    return TRUE;
}

UINT CFile::Read(void* buf, UINT count)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bReadFailed = false;
    if (m_fd < 0) {
        m_bReadFailed = true;
        return 0;
    }
    UINT total = 0;
    auto* p = static_cast<char*>(buf);
    while (total < count) {
        const ssize_t n = ::read(m_fd, p + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error are still returned, so a count above 0 does not rule out
            // a failure.
            m_bReadFailed = true;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<UINT>(n);
    }
    return total;
}

BOOL CFile::Write(const void* buf, UINT count)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd < 0)
        return FALSE;
    struct stat st;
    // -1 on something that cannot seek, such as a pipe; the rollback below is then skipped.
    const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
    const off_t oldLength = ::fstat(m_fd, &st) == 0 ? st.st_size : -1;
    UINT total = 0;
    const auto* p = static_cast<const char*>(buf);
    while (total < count) {
        const ssize_t n = ::write(m_fd, p + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<UINT>(n);
    }
    if (total != count && total > 0 && start >= 0) {
        // Keep the file a whole number of blocks: take back what the short
        // write added beyond the old end, never anything that was there.
        const off_t end = start + static_cast<off_t>(total);
        // With an old length of 1000, a write at 900 that stops after 300 bytes ends at 1200 and
        // is cut back to 1000. Bytes 900 to 999 keep the new data.
        if (oldLength >= 0 && end > oldLength && ::ftruncate(m_fd, std::max(start, oldLength)) != 0) {
            // Nothing more to do: the write reports its failure either way.
        }
        ::lseek(m_fd, start, SEEK_SET);
    }
    return total == count ? TRUE : FALSE;
}

int64_t CFile::Seek(int64_t offset, UINT from)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd < 0)
        return -1;
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    return ::lseek(m_fd, offset, whence);
}

BOOL CFile::SetLength(uint64_t length)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd < 0)
        return FALSE;
    // The position stays where it was, even when it now lies beyond the end.
    return ::ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? TRUE : FALSE;
}

BOOL CFile::Empty()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        return FALSE;
    // Without this, the next write would land at the old position and leave a gap of zeros before
    // it.
    return ::lseek(m_fd, 0, SEEK_SET) == 0 ? TRUE : FALSE;
}

int64_t CFile::GetLength() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t CFile::GetPosition() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd < 0)
        return -1;
    return ::lseek(m_fd, 0, SEEK_CUR);
}

void CFile::Close()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_fd >= 0) {
        ::close(m_fd); // closing drops the advisory lock
        // Makes a second Close harmless, such as the destructor's after an explicit one.
        m_fd = -1;
    }
}

bool CFile::IsOpen() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_fd >= 0;
}

namespace {

// The file a path names once its symbolic links are followed (at most 40, as
// the kernel allows). A write through a link then replaces the file it points
// at and leaves the link a link, as editors do; a link to nothing yet names
// the file it would point at.
bool FollowLinksOf(const std::string& path, std::string& rTarget)
{
    std::string p = path;
    for (int nLinks = 0; nLinks < 40; ++nLinks) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            rTarget = p;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            rTarget = p;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return false;
        const std::string link(buf, static_cast<size_t>(n));
        const size_t slash = p.rfind('/');
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

// A new empty file beside target with a name nobody else has: created
// exclusively, so that nothing already there (a user's own file, a link
// planted at a name that could be guessed) is opened, and short, so that a
// target with a name of the longest legal length still has a neighbour.
int CreateNeighbour(const std::string& target, mode_t mode, std::string& rTemp)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::random_device random;
    for (int nTry = 0; nTry < 100; ++nTry) {
        char name[32];
        std::snprintf(name, sizeof name, ".soundlab-%08x.tmp", static_cast<unsigned>(random()));
        rTemp = folder + name;
        const int fd = ::open(rTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAllTo(int fd, const void* pData, size_t nBytes)
{
    const auto* p = static_cast<const char*>(pData);
    size_t done = 0;
    while (done < nBytes) {
        const ssize_t n = ::write(fd, p + done, nBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ResolveWriteTarget(LPCTSTR lpszPath, std::string& rTarget)
{
    return lpszPath != nullptr && lpszPath[0] != '\0' && FollowLinksOf(lpszPath, rTarget);
}

bool IsReplaceablePath(LPCTSTR lpszPath)
{
    if (lpszPath == nullptr || lpszPath[0] == '\0')
        return false;
    struct stat st;
    // Any error but ENOENT, such as a folder that may not be searched, counts as not replaceable.
    if (::stat(lpszPath, &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

BOOL CanWriteBeside(LPCTSTR lpszPath)
{
    std::string target;
    if (lpszPath == nullptr || !ResolveWriteTarget(lpszPath, target))
        return FALSE;
    std::string probe;
    const int fd = CreateNeighbour(target, 0600, probe);
    if (fd < 0)
        return FALSE;
    ::close(fd);
    ::unlink(probe.c_str());
    return TRUE;
}

BOOL WriteWholeFile(LPCTSTR lpszPath, const void* pData, size_t nBytes, unsigned nNewMode)
{
    std::string target;
    if (lpszPath == nullptr || lpszPath[0] == '\0' || !FollowLinksOf(lpszPath, target))
        return FALSE;
    struct stat old;
    const bool bExists = ::stat(target.c_str(), &old) == 0;
    if (bExists && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        if (!S_ISDIR(old.st_mode))
            errno = EINVAL;
        return FALSE;
    }
    // A new file gets nNewMode less the user's umask; a replaced one keeps
    // its permissions.
    std::string temp;
    const int fd = CreateNeighbour(target, bExists ? 0600 : static_cast<mode_t>(nNewMode), temp);
    if (fd < 0)
        return FALSE;
    bool bOk =
        (!bExists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAllTo(fd, pData, nBytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && bOk) {
        bOk = false;
        err = errno;
    }
    if (bOk && ::rename(temp.c_str(), target.c_str()) != 0) {
        bOk = false;
        err = errno;
    }
    if (!bOk) {
        ::unlink(temp.c_str());
        errno = err;
        return FALSE;
    }
    return TRUE;
}
