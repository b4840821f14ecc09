// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's limit on the size of a file this process writes, lowered for
// the lifetime of the object: a write past it fails with EFBIG half-way, as
// on a full disk, without needing a full disk (or root to make a small one).
// The tests of the windows' exports use it.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // else the write kills the process
        struct rlimit tight = m_saved;
        tight.rlim_cur = nBytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set() const { return m_bSet; }

  private:
    struct rlimit m_saved {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_bSet = false;
};
