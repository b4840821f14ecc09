// SPDX-License-Identifier: GPL-3.0-or-later
// A repeating timer on the user-interface thread, in the place of the
// window timers of the original services: what it calls runs there, between
// messages, and never waits. The tool windows use it to notice that buffers
// stopped coming. Start, Stop and the destructor on the user-interface
// thread; a timer stopped or destroyed calls nothing more.
#pragma once

#include <functional>
#include <memory>

class CUiTimer {
  public:
    CUiTimer();
    ~CUiTimer();
    CUiTimer(const CUiTimer&) = delete;
    CUiTimer& operator=(const CUiTimer&) = delete;

    // Calls fn about every nMilliseconds from now on, replacing what an
    // earlier Start set.
    void Start(int nMilliseconds, std::function<void()> fn);
    void Stop();
    bool IsRunning() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
