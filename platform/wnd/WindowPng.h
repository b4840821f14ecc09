// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of windows as the screen shows them, saved as PNG: the
// measurement page's export of the two views. The pixels are the surfaces'
// own, so the file is exactly what is on screen.
#pragma once

#include "platform/core/WinTypes.h"

#include <initializer_list>

class CWnd;

// Saves the smallest rectangle of the screen that holds all the windows
// (which share one top-level window) as a PNG file. FALSE when a window
// does not show or the file cannot be written.
BOOL SaveWindowsToPng(std::initializer_list<CWnd*> windows, LPCSTR lpszPath);
