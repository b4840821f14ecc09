// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/testing/ScreenCapture.h"

#include "platform/core/CFile.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/WindowPng.h"

#include <QCoreApplication>
#include <QWidget>

// Reads windows back from the screen image of their top-level window, which GetScreenImage returns
// with the part the window occupies. The pixel and PNG calls work on that image, not on the Qt
// widget, so neither waits for a repaint; ShowOnScreenNow and the event turns push pixels on to
// the widget.
void RunPendingEventsNow()
{
    // The first turn runs the paint pass, whose widget updates post the
    // repaints the second turn delivers.
    for (int i = 0; i < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowOnScreenNow(CWnd* pWnd)
{
    if (pWnd == nullptr)
        return;
    if (QWidget* w = pWnd->GetHostWidget(); w != nullptr && w->isVisible())
        w->repaint();
}

COLORREF GetScreenPixel(CWnd* pWnd, int x, int y)
{
    RECT shown;
    const CPixelSurface* s = pWnd != nullptr ? pWnd->GetScreenImage(&shown) : nullptr;
    if (s == nullptr)
        return CLR_INVALID;
    const RECT host = pWnd->GetRectInHost();
    const int sx = host.left + x;
    const int sy = host.top + y;
    // The right and bottom edges are exclusive: with host.left 30, x = 4 gives sx 34, refused when
    // shown.right is 34.
    if (sx < shown.left || sx >= shown.right || sy < shown.top || sy >= shown.bottom)
        return CLR_INVALID;
    return CPixelSurface::ToColorRef(*s->Pixels(sx, sy));
}

BOOL SaveWindowToPng(CWnd* pWnd, LPCSTR lpszPath)
{
    RECT shown;
    const CPixelSurface* s = pWnd != nullptr ? pWnd->GetScreenImage(&shown) : nullptr;
    std::string png;
    if (s == nullptr || lpszPath == nullptr || !EncodeSurfacePng(*s, shown, &png))
        return FALSE;
    return WriteWholeFile(lpszPath, png.data(), png.size());
}
