// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of windows as the screen shows them, as PNG: the exports of the
// measurement page and the tool windows (through WindowExport), and the tests'
// screen captures. The pixels are the surfaces' own, so the picture is
// exactly what is on screen. The picture is made in memory; writing it to a
// file is the caller's (WriteWholeFile, so that a failed write never leaves a
// cut-off picture).
#pragma once

#include "platform/core/WinTypes.h"

#include <initializer_list>
#include <string>

class CWnd;
class CPixelSurface;

// The smallest rectangle of the screen that holds all the windows (which
// share one top-level window) as PNG bytes. False, leaving *pPng empty, when
// a window does not show.
bool RenderWindowsPng(std::initializer_list<CWnd*> windows, std::string* pPng);
// A rectangle of a surface (pixels of that surface) as PNG bytes; false when
// the rectangle is empty or does not lie on the surface.
bool EncodeSurfacePng(const CPixelSurface& surface, const RECT& area, std::string* pPng);
