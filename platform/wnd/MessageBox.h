// SPDX-License-Identifier: GPL-3.0-or-later
// Modal message boxes of the program. In the program they are Qt message
// boxes; tests replace the function that shows them to see what was shown.
// Called from a thread other than the user-interface thread, a box is shown
// later on the user-interface thread and the call returns IDOK at once.
#pragma once

#include "platform/core/WinTypes.h"

#include <functional>
#include <string>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

using MessageBoxHook = std::function<int(HWND hOwner, const std::string& text, const std::string& caption, UINT type)>;

// Replaces the function that shows message boxes; an empty hook restores the
// default. Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

int MessageBox(HWND hOwner, LPCSTR text, LPCSTR caption, UINT type);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK);
// The window that has the keyboard focus, or null.
HWND GetFocus();
