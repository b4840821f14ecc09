// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/CString.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Formats text in two passes and fetches numbered strings through an installed function pointer.
// Format leaves m_str alone until the new text is complete, so an argument may point into the
// string itself.
void CString::Format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first pass uses up ap, so the second needs its own copy.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        m_str.clear();
        return;
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    va_end(ap2);
    m_str.assign(buf.data(), static_cast<size_t>(n));
}

namespace {
CString::StringLoader g_pfnStringLoader = nullptr;
}

void CString::SetStringLoader(StringLoader pfn)
{
    g_pfnStringLoader = pfn;
}

BOOL CString::LoadString(UINT nID)
{
    // Cleared first, so that without a loader the string ends up empty.
    m_str.clear();
    return g_pfnStringLoader != nullptr && g_pfnStringLoader(nID, m_str) ? TRUE : FALSE;
}
