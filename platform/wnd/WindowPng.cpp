// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/WindowPng.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CWnd.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <algorithm>

// Turns window pixels into PNG bytes in memory: RenderWindowsPng joins the visible parts of its
// windows into one area of their shared surface, and EncodeSurfacePng cuts that area out and
// encodes it. Both clear the output first and fill it only on success.
bool EncodeSurfacePng(const CPixelSurface& surface, const RECT& area, std::string* pPng, const PngTexts& texts)
{
    pPng->clear();
    if (IsEmptyRect(area) || area.left < 0 || area.top < 0 || area.right > surface.Width() ||
        area.bottom > surface.Height())
        return false;
    // This image borrows the surface's pixels; copy() below gives the block its own, so the text
    // chunks go on the copy.
    const QImage whole(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                       static_cast<qsizetype>(surface.Width()) * 4, QImage::Format_RGB32);
    QImage block = whole.copy(area.left, area.top, area.right - area.left, area.bottom - area.top);
    for (const auto& [key, text] : texts)
        block.setText(QString::fromLatin1(key), QString::fromUtf8(text));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !block.save(&buffer, "PNG"))
        return false;
    pPng->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

bool RenderWindowsPng(std::initializer_list<CWnd*> windows, std::string* pPng)
{
    pPng->clear();
    const CPixelSurface* pScreen = nullptr;
    RECT area{0, 0, 0, 0};
    for (CWnd* pWnd : windows) {
        RECT shown;
        const CPixelSurface* s = pWnd != nullptr ? pWnd->GetScreenImage(&shown) : nullptr;
        if (s == nullptr || (pScreen != nullptr && s != pScreen))
            return false;
        pScreen = s;
        const RECT mine = IntersectRects(pWnd->GetRectInHost(), shown);
        if (IsEmptyRect(mine))
            return false;
        // An empty area means no window has been added yet. Later ones widen it: {10,10,50,40} and
        // {60,20,90,70} give {10,10,90,70}, including the gap between them.
        if (IsEmptyRect(area)) {
            area = mine;
        } else {
            area = RECT{std::min(area.left, mine.left), std::min(area.top, mine.top), std::max(area.right, mine.right),
                        std::max(area.bottom, mine.bottom)};
        }
    }
    // An empty window list leaves pScreen null and gives false.
    return pScreen != nullptr && EncodeSurfacePng(*pScreen, area, pPng);
}
