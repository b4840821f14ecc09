// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a tool window's buffers are live: the buffer sink that joins the
// window's buffer source for the tool window (CToolWindow) and hands every
// buffer and loss on to it, hears that the input was lost (the sound server
// went away, the chosen device was pulled out), and,
// asked by the window's timer, finds that no buffer came for more than a
// second. It tells the window once of each change, with the notice to show
// in its status line, or an empty text when buffers come again, before the
// window gets the buffer. User-interface thread only.
#pragma once

#include "platform/core/CString.h"
#include "views/BufferSink.h"

#include <cstdint>
#include <functional>

class CSourceWatch : public CBufferSink {
  public:
    enum class State { Live, Lost, Stalled };

    static constexpr const char* kServerGoneText = ::kServerGoneText;
    static constexpr const char* kStalledText = "输入停顿：超过一秒没有收到声音，显示的是最后收到的一段。";
    // Longest gap between buffers that still counts as live, in ms.
    static constexpr int64_t kStallMs = 1000;

    // pNext: the window the buffers are for (not owned; null: none);
    // notice: called with the text to show on each change of state.
    CSourceWatch(CBufferSink* pNext, std::function<void(const CString& notice)> notice);

    // The window opened at nNowMs (steady ms): a second's grace for the
    // first buffer, and live, or told at once that the input is lost when
    // lost says why (the window joined after the loss was handed out).
    void Begin(int64_t nNowMs, const CString& lost = CString());
    // The window's timer at nNowMs: stalled when no buffer came for more
    // than kStallMs since the last one or Begin.
    void Check(int64_t nNowMs);
    State GetState() const { return m_state; }

    void OnInputBuffer(const InputBuffer& buffer) override;
    void OnInputLost(const CString& why) override;

    // Steady milliseconds, the clock of Begin and Check.
    static int64_t NowMs();

  private:
    void Become(State state, const CString& why = CString());

    CBufferSink* const m_pNext;
    std::function<void(const CString&)> m_notice;
    State m_state = State::Live;
    CString m_strLost;     // why, while lost
    int64_t m_nLastMs = 0; // steady ms of the last buffer, or of Begin
};
