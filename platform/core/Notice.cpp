// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Notice.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_noticeMutex;
NoticeFunction g_notice;

} // namespace

NoticeFunction SetNoticeFunction(NoticeFunction fn)
{
    std::lock_guard<std::mutex> lk(g_noticeMutex);
    NoticeFunction old = std::move(g_notice);
    g_notice = std::move(fn);
    return old;
}

void ShowNotice(const char* text, const char* caption, NoticeKind kind)
{
    NoticeFunction fn;
    {
        // Called outside the lock: a notice on the user-interface thread waits
        // for the user, and another thread may have one to show meanwhile.
        std::lock_guard<std::mutex> lk(g_noticeMutex);
        fn = g_notice;
    }
    const std::string t = text != nullptr ? text : "";
    const std::string c = caption != nullptr ? caption : "";
    if (fn)
        fn(t, c, kind);
    else
        std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
}
