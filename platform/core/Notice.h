// SPDX-License-Identifier: GPL-3.0-or-later
// Notices for the user from the code beneath the windows: the audio manager
// and the sound devices say what went wrong through ShowNotice without
// knowing how it is shown, so that they need no window library. The program
// installs the function that shows a notice as a message box when it starts
// (InstallNoticeBoxes, platform/wnd/NoticeBoxes.h, called by the application
// object); tests install one that keeps what was said. Until a function is
// installed, a notice goes to standard error.
//
// ShowNotice may be called on any thread; the installed function runs on the
// caller's thread and must cope with that (the message box shows at once and
// modally on the user-interface thread, later when called from elsewhere).
#pragma once

#include <functional>
#include <string>

// How a notice looks: a plain one, or a warning (the warning icon).
enum class NoticeKind { Plain, Warning };

using NoticeFunction = std::function<void(const std::string& text, const std::string& caption, NoticeKind kind)>;

// Installs the function that shows notices; an empty one restores standard
// error. Returns the function installed before.
NoticeFunction SetNoticeFunction(NoticeFunction fn);

// Shows a notice; caption may be null (no caption).
void ShowNotice(const char* text, const char* caption = nullptr, NoticeKind kind = NoticeKind::Plain);
