// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the program: a byte string in UTF-8 with printf-style formatting,
// usable wherever a C string is expected.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

class CString {
  public:
    CString() = default;
    CString(const char* s) : m_str(s != nullptr ? s : "") {}
    CString(const std::string& s) : m_str(s) {}

    CString& operator=(const char* s)
    {
        m_str = s != nullptr ? s : "";
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b != nullptr ? b : ""); }

    // printf conventions; the text replaces the string's contents.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& Str() const { return m_str; }

    // Replaces the contents with string nID of the program's string table;
    // FALSE (and an empty string) when it has none.
    BOOL LoadString(UINT nID);
    // Where LoadString looks: set by the window services when resources are
    // registered.
    using StringLoader = bool (*)(UINT nID, std::string& rText);
    static void SetStringLoader(StringLoader pfn);

  private:
    std::string m_str;
};
