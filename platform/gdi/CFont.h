// SPDX-License-Identifier: GPL-3.0-or-later
// A font for CDC's text. Face names are UTF-8 and map to installed faces
// (see FontFace.h); sizes are laid out at 96 pixels per inch.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CDC;

class CFont : public CGdiObject {
  public:
    CFont() = default;
    // nPointSize in tenths of a point (80 is 8 points). The context is not
    // needed: every surface has 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    int GetLogFont(LOGFONT* pLogFont) const;
};
