// SPDX-License-Identifier: GPL-3.0-or-later
// A file opened with the open flags of the class library, on POSIX files.
// Each single call (read, write, seek, set length, close) holds the file's
// lock, so one file object may be used from several threads at once; they
// share one position. Opening for writing without a share flag that allows
// others takes an exclusive advisory lock, so a second copy of the program
// cannot write into the same file.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <string>

class CFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Returns FALSE when the file cannot be opened or is held by another writer;
    // errno tells why.
    BOOL Open(const char* path, UINT flags);
    // Number of bytes read; 0 at the end of the file, on a read error and on a
    // closed file. ReadFailed() tells a read error from the end of the file.
    UINT Read(void* buf, UINT count);
    // TRUE when every byte was written; FALSE on a closed file or a failed or
    // short write (a full disk, for example). A short write that extended the
    // file takes back what it added beyond the old end; the position goes back
    // to where the write began, and nothing after it is cut.
    BOOL Write(const void* buf, UINT count);
    // New position, or -1 on a closed file or a failed seek.
    int64_t Seek(int64_t offset, UINT from);
    BOOL SetLength(uint64_t length);
    // Sets the length and the position to 0 as one step, so that a write from
    // another thread cannot land in between.
    BOOL Empty();
    int64_t GetLength() const;
    int64_t GetPosition() const;
    void Close();
    bool IsOpen() const;
    bool ReadFailed() const { return m_bReadFailed; }

  private:
    mutable std::mutex m_mutex;
    int m_fd = -1;
    bool m_bReadFailed = false;
    CString m_strPath;
};

// Writes a whole file, for an export or the settings: into a new file beside
// the target first, then renamed over it, so that a failed write (a full
// disk) leaves no half file and an existing file stays as it was. The file
// beside it gets a name of its own, created exclusively: nothing already
// there is opened or overwritten, and no link is followed to it. A target
// that is a symbolic link is written where the link points (the link stays);
// a target that exists and is no plain file (a pipe, a device, a folder) is
// refused rather than opened, so an export never waits for a reader. A new
// file gets nNewMode less the umask, a replaced one keeps its permissions.
// FALSE, with errno telling why, when the file could not be written.
BOOL WriteWholeFile(LPCTSTR lpszPath, const void* pData, size_t nBytes, unsigned nNewMode = 0666);
// Whether WriteWholeFile could write the path now as far as its folder goes:
// a new file can be made beside it (one is made and removed again). FALSE,
// with errno telling why, when not: a command that measures for minutes
// finds out before, not after.
BOOL CanWriteBeside(LPCTSTR lpszPath);
// The file a write to the path replaces: the path itself, or the file its
// chain of symbolic links ends at (which need not exist yet). False when the
// chain cannot be followed (a loop, a folder that cannot be read).
bool ResolveWriteTarget(LPCTSTR lpszPath, std::string& rTarget);
// Whether a file may be written at the path by replacing it: nothing there
// yet, or a plain file.
bool IsReplaceablePath(LPCTSTR lpszPath);
