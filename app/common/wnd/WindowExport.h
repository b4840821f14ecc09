// SPDX-License-Identifier: GPL-3.0-or-later
// An export from a window: the bytes or the picture written through
// ExportFile, and a failure said once, in a box, in the same words in every
// window. The measurement page and the tool windows call it from their
// export commands; the command line, which has no windows, uses ExportFile
// alone.
#pragma once

#include "platform/core/WinTypes.h"

#include <initializer_list>
#include <string>

class CWnd;

class WindowExport {
  public:
    // Writes bytes over lpszPath; FALSE once the box has said it could not.
    static BOOL Save(LPCSTR lpszPath, const std::string& bytes);
    // The windows' picture as the screen shows it (RenderWindowsPng), as a
    // PNG file; FALSE once the box has said why not.
    static BOOL SavePicture(std::initializer_list<CWnd*> windows, LPCSTR lpszPath);
};
