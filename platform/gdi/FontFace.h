// SPDX-License-Identifier: GPL-3.0-or-later
// A font resolved to what the machine has: the face name of a LOGFONT is
// looked up through fontconfig ("Arial", "MS Shell Dlg" and "宋体" map to the
// nearest installed faces, Chinese characters fall back to an installed CJK
// face). It measures UTF-8 text and lays its glyphs into a CPixelSurface;
// everything else about text (cells, background, colours) is CDC's. Qt's font
// engine does the glyph rasterising, behind this header.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <memory>
#include <string>
#include <vector>

class CPixelSurface;

class CFontFace {
  public:
    explicit CFontFace(const LOGFONT& lf);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    const TEXTMETRIC& Metrics() const { return m_tm; }
    // Advance width in pixels of nBytes bytes of UTF-8 text.
    int TextWidth(const char* pszUtf8, int nBytes) const;
    // Draws the glyphs of the text (no background) in a cell whose top-left
    // corner is (x, y) in surface pixels, clipped to rcClip.
    void DrawGlyphs(CPixelSurface& surface, int x, int y, const char* pszUtf8, int nBytes, COLORREF color,
                    const RECT& rcClip) const;

    // The em height in pixels of a point size given in tenths of a point, at
    // the 96 pixels per inch the program lays out with.
    static int PixelsFromTenthsOfPoint(int nTenths);
    // The font families, most wanted first, that a face name maps to (for
    // the window code's Qt widgets, so that controls use the same faces).
    static std::vector<std::string> FamiliesFor(const char* pszFaceName);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    TEXTMETRIC m_tm{};
};
