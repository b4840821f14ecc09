// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/BufferSink.h"

#include <algorithm>

void CBufferSinkList::Add(CBufferSink* pSink)
{
    if (pSink != nullptr && std::find(m_sinks.begin(), m_sinks.end(), pSink) == m_sinks.end())
        m_sinks.push_back(pSink);
}

void CBufferSinkList::Remove(CBufferSink* pSink)
{
    const auto it = std::find(m_sinks.begin(), m_sinks.end(), pSink);
    if (it == m_sinks.end() || pSink == nullptr)
        return;
    // Not erased during a hand-out: the places of the others stay.
    if (m_nHandingOut > 0)
        *it = nullptr;
    else
        m_sinks.erase(it);
}

int CBufferSinkList::Count() const
{
    return static_cast<int>(std::count_if(m_sinks.begin(), m_sinks.end(), [](CBufferSink* p) { return p != nullptr; }));
}

template <class Call> void CBufferSinkList::Each(Call call)
{
    ++m_nHandingOut;
    // Those that join meanwhile are past the end taken here: they start
    // with the next buffer.
    const size_t nCount = m_sinks.size();
    for (size_t i = 0; i < nCount; ++i) {
        if (CBufferSink* pSink = m_sinks[i])
            call(pSink);
    }
    if (--m_nHandingOut == 0)
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), nullptr), m_sinks.end());
}

void CBufferSinkList::HandOut(const InputBuffer& buffer)
{
    Each([&buffer](CBufferSink* pSink) { pSink->OnInputBuffer(buffer); });
}

void CBufferSinkList::HandOutLoss(const CString& why)
{
    Each([&why](CBufferSink* pSink) { pSink->OnInputLost(why); });
}
