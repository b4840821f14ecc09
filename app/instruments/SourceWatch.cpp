// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SourceWatch.h"

#include <chrono>
#include <utility>

CSourceWatch::CSourceWatch(CBufferSink* pNext, std::function<void(const CString& notice)> notice)
    : m_pNext(pNext), m_notice(std::move(notice))
{
}

int64_t CSourceWatch::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CSourceWatch::Begin(int64_t nNowMs, bool bServerGone)
{
    m_nLastMs = nNowMs;
    m_state = State::Live;
    if (bServerGone)
        Become(State::ServerGone);
}

void CSourceWatch::Check(int64_t nNowMs)
{
    // A lost server says more than a stall, and stays until buffers come.
    if (m_state == State::Live && nNowMs - m_nLastMs > kStallMs)
        Become(State::Stalled);
}

// The window comes last: it may leave the audio manager window from inside.
void CSourceWatch::OnShownBuffer(const short* pSamples, int nBytes, const WAVEFORMATEX& wfx, int nSide)
{
    m_nLastMs = NowMs();
    Become(State::Live);
    if (m_pNext != nullptr)
        m_pNext->OnShownBuffer(pSamples, nBytes, wfx, nSide);
}

void CSourceWatch::OnSourceLost()
{
    Become(State::ServerGone);
    if (m_pNext != nullptr)
        m_pNext->OnSourceLost();
}

void CSourceWatch::Become(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (!m_notice)
        return;
    switch (state) {
    case State::Live:
        m_notice(CString());
        break;
    case State::ServerGone:
        m_notice(CString(kServerGoneText));
        break;
    case State::Stalled:
        m_notice(CString(kStalledText));
        break;
    }
}
