// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a process able to create windows and draw text when nothing else has:
// creates the Qt application (on the offscreen platform when no display is
// named) and marks the calling thread as the user-interface thread. For
// benchmarks; the program and the test main set up their own application.
// Part of the test support library; the program does not link it.
#pragma once

#include <memory>

class CGuiSession {
  public:
    CGuiSession();
    ~CGuiSession();
    CGuiSession(const CGuiSession&) = delete;
    CGuiSession& operator=(const CGuiSession&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
