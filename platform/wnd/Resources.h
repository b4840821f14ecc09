// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources as data: dialog templates, the string table and
// images (icons and bitmaps as the encoded PNG or BMP bytes the program
// embeds). The program registers them once at start, before it creates its
// first dialog; CDialog lays its window out from a template, CWinApp::LoadIcon
// and CToolBar::LoadBitmap find their pictures here, and LoadString and the
// toolbar's tooltips read the string table.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <cstddef>
#include <vector>

// One control of a dialog template. Position and size are in dialog units.
struct DialogItemTemplate {
    int nID;          // control identifier; IDC_STATIC (-1) for none
    LPCSTR lpszClass; // "Button", "Edit", "ComboBox", "ScrollBar", "Static",
                      // "msctls_trackbar32", "SysTabControl32"
    LPCSTR lpszText;  // UTF-8; for an SS_ICON static "#<image id>"
    DWORD dwStyle;    // WS_CHILD | WS_VISIBLE are added
    DWORD dwExStyle;
    int x, y, cx, cy;

    // The item makes a control of this window class (any case).
    bool IsClass(const char* pszClass) const;
    // A "Static" that shows a text or an icon; the others are frames and
    // rectangles.
    bool IsTextStatic() const;
};

// A dialog template. Position and size are in dialog units of the template's
// font; the size is the client area's.
struct DialogTemplate {
    UINT nID;
    LPCSTR lpszCaption; // UTF-8
    DWORD dwStyle;
    DWORD dwExStyle;
    int x, y, cx, cy;
    LPCSTR lpszFontName;                   // UTF-8, e.g. "MS Shell Dlg" or "宋体"
    int nPointSize;                        // points
    std::vector<DialogItemTemplate> items; // in tab order
};

struct StringResource {
    UINT nID;
    LPCSTR lpszText; // UTF-8
};

// An icon or a bitmap as encoded bytes (PNG, BMP or ICO); the bytes must stay
// valid for the rest of the run (embedded arrays).
struct ImageResource {
    UINT nID;
    const BYTE* pData;
    size_t nBytes;
};

struct ResourceTable {
    std::vector<DialogTemplate> dialogs;
    std::vector<StringResource> strings;
    std::vector<ImageResource> icons;
    std::vector<ImageResource> bitmaps;
};

// Adds the table's resources to the registry (a later entry with the same
// kind and id replaces an earlier one). Call on the user-interface thread.
void RegisterResources(const ResourceTable& table);
// Each kind on its own, for tests and small additions.
void RegisterDialogTemplate(const DialogTemplate& dlg);
void RegisterString(UINT nID, LPCSTR lpszText);
void RegisterIconImage(UINT nID, const BYTE* pData, size_t nBytes);
void RegisterBitmapImage(UINT nID, const BYTE* pData, size_t nBytes);

// The registered template, or null.
const DialogTemplate* FindDialogTemplate(UINT nID);
// The registered image bytes; FALSE when there are none.
BOOL FindIconImage(UINT nID, const BYTE** ppData, size_t* pnBytes);
BOOL FindBitmapImage(UINT nID, const BYTE** ppData, size_t* pnBytes);
// A string of the table; FALSE (and an empty string) when there is none.
BOOL LoadStringResource(UINT nID, CString& rString);
