// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures as bytes, embedded at build time from the files in
// res/ (see cmake/EmbedFiles.cmake); ProgramResources registers them.
#pragma once

#include <cstddef>

extern const unsigned char g_resIcon128[]; // icon128.png, 32 x 32 RGBA
extern const std::size_t g_resIcon128Size;
extern const unsigned char g_resToolbar129[]; // toolbar129.bmp, 240 x 16, 4 bits
extern const std::size_t g_resToolbar129Size;
