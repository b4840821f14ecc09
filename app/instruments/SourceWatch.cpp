// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SourceWatch.h"

#include <chrono>
#include <utility>

// Sits between a buffer source and a window, passing on buffers and losses while tracking whether
// input is live, lost or stalled. Begin starts the clock, each buffer restarts it and Check
// compares against it; Become gives out the notices.
CSourceWatch::CSourceWatch(CBufferSink* pNext, std::function<void(const CString& notice)> notice)
    : m_pNext(pNext), m_notice(std::move(notice))
{
}

int64_t CSourceWatch::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CSourceWatch::Begin(int64_t nNowMs, const CString& lost)
{
    // Set directly, not through Become, so opening live sends no notice.
    m_nLastMs = nNowMs;
    m_state = State::Live;
    m_strLost.Empty();
    if (!lost.IsEmpty())
        Become(State::Lost, lost);
}

void CSourceWatch::Check(int64_t nNowMs)
{
    // A lost input says more than a stall, and stays until buffers come.
    if (m_state == State::Live && nNowMs - m_nLastMs > kStallMs)
        Become(State::Stalled);
}

// The window comes last: it may leave the audio manager window from inside.
void CSourceWatch::OnInputBuffer(const InputBuffer& buffer)
{
    m_nLastMs = NowMs();
    Become(State::Live);
    if (m_pNext != nullptr)
        m_pNext->OnInputBuffer(buffer);
}

void CSourceWatch::OnInputLost(const CString& why)
{
    // An empty reason gets a default text, because an empty notice means that buffers are coming
    // again.
    Become(State::Lost, why.IsEmpty() ? CString(kServerGoneText) : why);
    if (m_pNext != nullptr)
        m_pNext->OnInputLost(why);
}

void CSourceWatch::Become(State state, const CString& why)
{
    // Repeats are silent, except a loss with a new reason.
    if (state == m_state && (state != State::Lost || why == m_strLost))
        return;
    m_state = state;
    m_strLost = state == State::Lost ? why : CString();
    if (!m_notice)
        return;
    switch (state) {
    case State::Live:
        m_notice(CString());
        break;
    case State::Lost:
        m_notice(m_strLost);
        break;
    case State::Stalled:
        m_notice(CString(kStalledText));
        break;
    }
}
