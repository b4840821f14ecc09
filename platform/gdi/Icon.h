// SPDX-License-Identifier: GPL-3.0-or-later
// Icons: a picture with an alpha channel, decoded from the PNG or BMP bytes
// the program embeds as its icon resources. The window code loads them
// (CWinApp::LoadIcon) and shows them as window icons; CDC::DrawIcon blends
// them into a surface; GetSystemMetrics gives the size the platform draws
// icons at.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <vector>

struct HICON__ {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB per pixel, row by row, not premultiplied.
    std::vector<uint32_t> argb;
};

// Decodes an icon from encoded image bytes (PNG, BMP or ICO); null when they
// are no picture. Free it with DestroyIcon.
HICON CreateIconFromImageData(const BYTE* pData, size_t nBytes);
BOOL DestroyIcon(HICON hIcon);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
// The sizes the program lays out with: icons 32 × 32, small icons 16 × 16;
// 0 for metrics the program does not use.
int GetSystemMetrics(int nIndex);
