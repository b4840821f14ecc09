// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/Icon.h"

#include <QImage>

// Decodes image bytes into a heap-allocated icon, which the caller owns until DestroyIcon, and
// reports the icon sizes for layout. Empty or undecodable input gives null.
HICON CreateIconFromImageData(const BYTE* pData, size_t nBytes)
{
    if (pData == nullptr || nBytes == 0)
        return nullptr;
    QImage image;
    if (!image.loadFromData(pData, static_cast<int>(nBytes)))
        return nullptr;
    // This format has the same pixel layout as argb, with alpha not premultiplied, so the rows
    // below can be copied unchanged.
    image = image.convertToFormat(QImage::Format_ARGB32);
    HICON hIcon = new HICON__;
    hIcon->width = image.width();
    hIcon->height = image.height();
    hIcon->argb.resize(static_cast<size_t>(hIcon->width) * hIcon->height);
    for (int y = 0; y < hIcon->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(row, row + hIcon->width, hIcon->argb.begin() + static_cast<std::ptrdiff_t>(y) * hIcon->width);
    }
    return hIcon;
}

BOOL DestroyIcon(HICON hIcon)
{
    // Deleting null does nothing, so a null handle simply yields FALSE.
    delete hIcon;
    return hIcon != nullptr;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
