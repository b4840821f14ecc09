// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of windows as the screen shows them, as PNG: the exports of the
// measurement page and the tool windows (through WindowExport), the response
// window's captioned picture (a surface of its own, with text chunks), and
// the tests' screen captures. The pixels are the surfaces' own, so the picture is
// exactly what is on screen. The picture is made in memory; writing it to a
// file is the caller's (WriteWholeFile, so that a failed write never leaves a
// cut-off picture).
#pragma once

#include "platform/core/WinTypes.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CWnd;
class CPixelSurface;

// The smallest rectangle of the screen that holds all the windows (which
// share one top-level window) as PNG bytes. False, leaving *pPng empty, when
// a window does not show.
bool RenderWindowsPng(std::initializer_list<CWnd*> windows, std::string* pPng);
// Text chunks of a PNG, keyword and text: a keyword of 1 to 79 Latin-1
// characters, a text in UTF-8 (written as iTXt where it needs it), so that
// a program reading the picture finds what it shows.
using PngTexts = std::vector<std::pair<std::string, std::string>>;
// A rectangle of a surface (pixels of that surface) as PNG bytes, with the
// text chunks; false when the rectangle is empty or does not lie on the
// surface.
bool EncodeSurfacePng(const CPixelSurface& surface, const RECT& area, std::string* pPng, const PngTexts& texts = {});
