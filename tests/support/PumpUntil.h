// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in a test on the user-interface thread: its messages keep moving
// (posted and sent ones, and Qt's events) while the condition is checked.
#pragma once

#include "platform/core/Messages.h"

#include <chrono>
#include <functional>

// Pumps messages until pred() holds or the time is up; true if it held.
inline bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpMessagesFor(std::chrono::milliseconds(2));
    }
    return true;
}
