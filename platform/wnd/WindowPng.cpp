// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/WindowPng.h"

#include "platform/core/CFile.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CWnd.h"

#include <QImage>
#include <QString>
#include <algorithm>

BOOL SaveWindowsToPng(std::initializer_list<CWnd*> windows, LPCSTR lpszPath)
{
    // A pipe or a device in the file's place would hold the save until
    // something reads it.
    if (lpszPath == nullptr || windows.size() == 0 || !IsReplaceablePath(lpszPath))
        return FALSE;
    const CPixelSurface* pScreen = nullptr;
    RECT area{0, 0, 0, 0};
    for (CWnd* pWnd : windows) {
        RECT shown;
        const CPixelSurface* s = pWnd != nullptr ? pWnd->GetScreenImage(&shown) : nullptr;
        // The rectangles joined below are positions in one surface, so a window drawn on a
        // different one fails the whole call.
        if (s == nullptr || (pScreen != nullptr && s != pScreen))
            return FALSE;
        pScreen = s;
        const RECT host = pWnd->GetRectInHost();
        const RECT mine = IntersectRects(host, shown);
        if (IsEmptyRect(mine))
            return FALSE;
        // Each mine is non-empty here, so an empty area marks the first window. Later ones widen
        // it: {10,10,50,40} and {60,20,90,70} give {10,10,90,70}, and the gap between them is
        // saved too.
        if (IsEmptyRect(area)) {
            area = mine;
        } else {
            area = RECT{std::min(area.left, mine.left), std::min(area.top, mine.top), std::max(area.right, mine.right),
                        std::max(area.bottom, mine.bottom)};
        }
    }
    // Wraps the surface's pixels without copying them, at four bytes each, so the surface must
    // outlive this image. The copy below owns its pixels.
    const QImage whole(reinterpret_cast<const uchar*>(pScreen->Bits()), pScreen->Width(), pScreen->Height(),
                       static_cast<qsizetype>(pScreen->Width()) * 4, QImage::Format_RGB32);
    const QImage block = whole.copy(area.left, area.top, area.right - area.left, area.bottom - area.top);
    return block.save(QString::fromUtf8(lpszPath), "PNG") ? TRUE : FALSE;
}
