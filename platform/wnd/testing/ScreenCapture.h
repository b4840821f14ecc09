// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what the windows show, for tests and benchmarks that must not
// depend on Qt: pushing a top-level window's pixels to the screen now, reading
// a pixel of a window as the screen shows it, saving a window's picture as a
// PNG file. Part of the test support library; the program does not link it.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/wnd/CWnd.h"

// Runs what waits for the user-interface thread, as a turn of the program's
// event loop would: the posted messages and paint pass, then Qt's repaints
// of the widgets asked for and their flush to the screen. Waits for nothing
// new (a benchmark's shown buffer, start to screen).
void RunPendingEventsNow();
// Puts the screen image of the window's top-level window on the screen now,
// through its Qt widget, instead of at the next turn of the event loop.
void ShowOnScreenNow(CWnd* pWnd);
// A pixel of the window as the screen shows it (window coordinates, origin at
// its outer top-left corner, siblings and children included); CLR_INVALID
// where the window does not show.
COLORREF GetScreenPixel(CWnd* pWnd, int x, int y);
// Saves the window's area of the screen as a PNG file.
BOOL SaveWindowToPng(CWnd* pWnd, LPCSTR lpszPath);
