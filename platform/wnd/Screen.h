// What the windows show on the screen, for tests, benchmarks and tools that
// must not depend on Qt: running pending painting now, pushing a top-level
// window's pixels to the screen now, reading and saving pixels as PNG.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/wnd/CWnd.h"

// Runs the painting that invalidations have asked for, now (it otherwise runs
// with the next posted messages).
void PaintPendingWindows();
// Puts the screen image of the window's top-level window on the screen now,
// through its Qt widget, instead of at the next turn of the event loop.
void ShowOnScreenNow(CWnd* pWnd);
// A pixel of the window as the screen shows it (window coordinates, origin at
// its outer top-left corner, siblings and children included); CLR_INVALID
// where the window does not show.
COLORREF GetScreenPixel(CWnd* pWnd, int x, int y);
// Saves the window's area of the screen as a PNG file.
BOOL SaveWindowToPng(CWnd* pWnd, LPCSTR lpszPath);
// Saves the pixels a context draws on (a memory context's bitmap, a window
// context's area) as a PNG file.
BOOL SaveDCToPng(CDC* pDC, LPCSTR lpszPath);
