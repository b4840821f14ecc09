// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/UiTimer.h"

#include <QTimer>

// Runs a stored callback from a Qt timer: the constructor connects the timeout once, Start swaps
// in callback and interval, and Stop halts the timer and drops the callback.
struct CUiTimer::Impl {
    QTimer timer;
    std::function<void()> fn;
};

CUiTimer::CUiTimer() : m_pImpl(std::make_unique<Impl>())
{
    QObject::connect(&m_pImpl->timer, &QTimer::timeout, [impl = m_pImpl.get()] {
        if (impl->fn)
            impl->fn();
    });
}

CUiTimer::~CUiTimer()
{
    Stop();
}

void CUiTimer::Start(int nMilliseconds, std::function<void()> fn)
{
    m_pImpl->fn = std::move(fn);
    // Zero or a negative interval becomes 1 ms.
    m_pImpl->timer.start(nMilliseconds > 0 ? nMilliseconds : 1);
}

void CUiTimer::Stop()
{
    m_pImpl->timer.stop();
    m_pImpl->fn = nullptr;
}

bool CUiTimer::IsRunning() const
{
    return m_pImpl->timer.isActive();
}
