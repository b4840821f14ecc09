// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the notices of the code beneath the windows (platform/core/Notice.h)
// as message boxes without an owner window. The application object calls
// InstallNoticeBoxes once at start-up, before the audio manager exists.
#pragma once

#include "platform/core/Notice.h"
#include "platform/wnd/MessageBox.h"

inline void InstallNoticeBoxes()
{
    SetNoticeFunction([](const std::string& text, const std::string& caption, NoticeKind kind) {
        ::MessageBox(nullptr, text.c_str(), caption.c_str(),
                     kind == NoticeKind::Warning ? MB_OK | MB_ICONWARNING : MB_OK);
    });
}
