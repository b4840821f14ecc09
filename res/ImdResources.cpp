// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/ImdResources.h"

#include "platform/wnd/CWnd.h"
#include "res/ResourceIds.h"

// "互调": two rows of settings and buttons, the spectrum around the products
// (made by the window between them and the read-out), the read-out of the
// figures and the status line under it; resizable.
DialogTemplate ImdWindowTemplate()
{
    constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
    // The one list here drops 40 units in all, closed box included, so it suits a handful of
    // entries. The template names none; they have to be added at run time.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // The two frequencies, the ratio and the level are free text: nothing in the style keeps out
    // letters or an empty field.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    // The rows of controls end at y 34 (22 + 12) and the read-out starts at 160, which leaves 126
    // units for the spectrum; IDC_IMD_VIEW has no entry because the window makes it. Below, 160 +
    // 60 = 220 and 222 + 24 = 246 keep the two texts apart and inside the 250.
    return DialogTemplate{
        IDD_IMD,
        "互调",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        300,
        250,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "标准", SS_LEFT, 0, 4, 6, 18, 8},
            {IDC_IMD_STANDARD, "ComboBox", "", kList, 0, 24, 4, 56, 40},
            {IDC_STATIC, "Static", "f1", SS_LEFT, 0, 86, 6, 10, 8},
            {IDC_IMD_F1, "Edit", "", kNumber, 0, 98, 4, 36, 12},
            {IDC_STATIC, "Static", "Hz", SS_LEFT, 0, 136, 6, 12, 8},
            {IDC_STATIC, "Static", "f2", SS_LEFT, 0, 152, 6, 10, 8},
            {IDC_IMD_F2, "Edit", "", kNumber, 0, 164, 4, 36, 12},
            {IDC_STATIC, "Static", "Hz", SS_LEFT, 0, 202, 6, 12, 8},
            {IDC_STATIC, "Static", "幅度比", SS_LEFT, 0, 218, 6, 26, 8},
            {IDC_IMD_RATIO, "Edit", "", kNumber, 0, 246, 4, 28, 12},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 4, 24, 18, 8},
            {IDC_IMD_LEVEL, "Edit", "", kNumber, 0, 24, 22, 28, 12},
            {IDC_STATIC, "Static", "dBFS", SS_LEFT, 0, 54, 24, 20, 8},
            {IDC_IMD_START, "Button", "开始", kPushButton, 0, 86, 22, 40, 12},
            {IDC_IMD_STOP, "Button", "停止", kPushButton, 0, 130, 22, 40, 12},
            {IDC_IMD_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 174, 22, 32, 12},
            {IDC_IMD_READOUT, "Static", "", kReadout, 0, 4, 160, 292, 60},
            {IDC_IMD_STATUS, "Static", "", kReadout, 0, 4, 222, 292, 24},
        },
    };
}
