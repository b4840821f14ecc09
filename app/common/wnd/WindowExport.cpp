// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/wnd/WindowExport.h"

#include "app/common/ExportFile.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/WindowPng.h"

// Writes an export and reports a failure in a message box; SavePicture renders into memory first
// and then goes through Save.
BOOL WindowExport::Save(LPCSTR lpszPath, const std::string& bytes)
{
    std::string reason;
    if (lpszPath != nullptr && ExportFile::Write(lpszPath, bytes, &reason))
        return TRUE;
    AfxMessageBox(ExportFile::CannotWriteText(lpszPath != nullptr ? lpszPath : ""), MB_OK | MB_ICONWARNING);
    return FALSE;
}

BOOL WindowExport::SavePicture(std::initializer_list<CWnd*> windows, LPCSTR lpszPath)
{
    std::string png;
    if (!RenderWindowsPng(windows, &png)) {
        // Nothing on screen to take (the window is minimised, say).
        AfxMessageBox("无法导出图像：窗口现在没有显示在屏幕上。", MB_OK | MB_ICONWARNING);
        // Leaves before Save, so a file already at lpszPath stays untouched and no second box
        // appears.
        return FALSE;
    }
    return Save(lpszPath, png);
}
