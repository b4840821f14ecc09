// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/SweepTemplate.h"

#include "platform/wnd/CWnd.h"
#include "res/ResourceIds.h"

// "失真扫描": two rows of controls (the frequency sweep's fields and the
// start button; the level sweep's fields, what is plotted, the exports), the
// plot between them and the status line, resizable.
DialogTemplate SweepWindow()
{
    // Each row below gives id, class, text, style, a zero extended style, then x, y, width and
    // height in dialog units. Both control rows and the status line end at x = 496 (456 + 40, 460
    // + 36, 4 + 492), 4 short of the width of 500. The second row ends at y = 32 and the status
    // line starts at 258; the plot has no entry, so that gap must stay free. Labels share
    // IDC_STATIC, so an id lookup can't tell them apart.
    constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
    // The height of a drop-down combo box includes its opened list: 60 at y = 4 reaches down to
    // 64, over the second row, but only while open. Cutting it to the 12 of the edits would leave
    // the list no room.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // ES_NUMBER is left out because it takes digits only, while a dBFS level needs a minus sign;
    // text that is no number can thus be typed too.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    return DialogTemplate{
        IDD_SWEEP,
        "失真扫描",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        500,
        280,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "扫描", SS_LEFT, 0, 4, 6, 18, 8},
            {IDC_T_MODE, "ComboBox", "", kList, 0, 22, 4, 36, 60},
            {IDC_STATIC, "Static", "从", SS_LEFT, 0, 64, 6, 10, 8},
            {IDC_T_FROM, "Edit", "", kNumber, 0, 74, 4, 30, 12},
            {IDC_STATIC, "Static", "到", SS_LEFT, 0, 108, 6, 10, 8},
            {IDC_T_TO, "Edit", "", kNumber, 0, 118, 4, 30, 12},
            {IDC_STATIC, "Static", "Hz", SS_LEFT, 0, 150, 6, 12, 8},
            {IDC_STATIC, "Static", "每倍频程", SS_LEFT, 0, 166, 6, 34, 8},
            {IDC_T_STEPS, "ComboBox", "", kList, 0, 202, 4, 28, 60},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 236, 6, 16, 8},
            {IDC_T_LEVEL, "Edit", "", kNumber, 0, 254, 4, 24, 12},
            {IDC_STATIC, "Static", "dBFS", SS_LEFT, 0, 280, 6, 18, 8},
            {IDC_T_START, "Button", "开始", kPushButton, 0, 456, 4, 40, 12},
            {IDC_STATIC, "Static", "频率", SS_LEFT, 0, 4, 22, 16, 8},
            {IDC_T_FREQUENCY, "Edit", "", kNumber, 0, 22, 20, 30, 12},
            {IDC_STATIC, "Static", "Hz", SS_LEFT, 0, 54, 22, 10, 8},
            {IDC_STATIC, "Static", "从", SS_LEFT, 0, 68, 22, 10, 8},
            {IDC_T_FROM_LEVEL, "Edit", "", kNumber, 0, 78, 20, 24, 12},
            {IDC_STATIC, "Static", "到", SS_LEFT, 0, 106, 22, 10, 8},
            {IDC_T_TO_LEVEL, "Edit", "", kNumber, 0, 116, 20, 24, 12},
            {IDC_STATIC, "Static", "dBFS 步长", SS_LEFT, 0, 142, 22, 36, 8},
            {IDC_T_STEP, "Edit", "", kNumber, 0, 180, 20, 20, 12},
            {IDC_STATIC, "Static", "dB 负载", SS_LEFT, 0, 202, 22, 28, 8},
            {IDC_T_LOAD, "Edit", "", kNumber, 0, 232, 20, 24, 12},
            {IDC_STATIC, "Static", "Ω", SS_LEFT, 0, 258, 22, 8, 8},
            {IDC_STATIC, "Static", "显示", SS_LEFT, 0, 272, 22, 16, 8},
            {IDC_T_FIGURE, "ComboBox", "", kList, 0, 290, 20, 40, 80},
            {IDC_T_UNIT, "ComboBox", "", kList, 0, 334, 20, 28, 60},
            {IDC_T_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 420, 20, 36, 12},
            {IDC_T_EXPORT_PNG, "Button", "PNG…", kPushButton, 0, 460, 20, 36, 12},
            {IDC_T_STATUS, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 4, 258, 492, 20},
        },
    };
}
