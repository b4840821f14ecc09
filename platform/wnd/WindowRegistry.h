// SPDX-License-Identifier: GPL-3.0-or-later
// The window services' own books, shared by the files that make up CWnd:
// the registered window classes, the map from handles to window objects and
// the list of top-level windows. Internal to platform/wnd.
#pragma once

#include "platform/wnd/WindowTypes.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class CWnd;

namespace WindowRegistry {

struct WindowClass {
    std::string name;
    UINT style = 0;
    HBRUSH hbrBackground = nullptr;
    HCURSOR hCursor = nullptr;
    HICON hIcon = nullptr;
};

// Registered classes; the first ones are built in. A deque keeps every name
// where it is, as AfxRegisterWndClass hands out pointers to them.
std::deque<WindowClass>& Classes();
// The index of a class by name (without regard to case, as on the original
// platform), or -1.
int FindClass(const char* name);
// The colour a class's background brush fills with; false when the class
// does not erase.
bool BackgroundColor(int nClass, COLORREF* pColor);

std::unordered_map<HWND, CWnd*>& WindowMap();
// Top-level windows in the order they were created.
std::vector<CWnd*>& TopLevels();

} // namespace WindowRegistry
