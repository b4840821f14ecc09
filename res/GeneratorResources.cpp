// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/GeneratorResources.h"

#include "platform/wnd/CWnd.h"
#include "res/ResourceIds.h"

// "信号发生器": the unit of the levels and the buttons, a row of settings for
// each channel under their column heads, the right channel's link and
// phase, the burst and the sweep, then the read-out of what plays and the
// status line; resizable.
DialogTemplate GeneratorWindowTemplate()
{
    // WS_TABSTOP is what lets Tab stop on a button; a dialog passes over a control without it. The
    // stops follow the order of the entries below, so moving an entry moves its turn: 停止 is
    // followed by the left channel's shape, since the statics between them are no stops.
    constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
    // CBS_DROPDOWNLIST allows a choice from the list and no typing. The last number of such an
    // entry is the height with the list dropped, not that of the closed box: 120 for a shape,
    // which from y 32 reaches down to 152 across the rows below.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // ES_AUTOHSCROLL lets a number run on past the edge of its narrow box; without it typing stops
    // when the box is full. ES_NUMBER, which refuses a minus sign and a decimal point, is not set,
    // so whatever reads the field has to cope with any text.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    // SS_NOPREFIX shows an ampersand as it is and not as an underline of the next letter. SS_LEFT
    // wraps, so the 22 units of the read-out hold more than one line.
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    // Places are in dialog units, which scale with the font named here. Each column shares its x
    // with its head (20, 92, 144, 188, 246), and a static beside a field lies 2 units lower, as 34
    // against 32, to bring the text level.
    return DialogTemplate{
        IDD_GENERATOR,
        "信号发生器",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        312,
        170,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "电平单位", SS_LEFT, 0, 4, 6, 34, 8},
            {IDC_G_UNIT, "ComboBox", "", kList, 0, 40, 4, 48, 60},
            {IDC_G_START, "Button", "开始", kPushButton, 0, 200, 4, 40, 12},
            {IDC_G_STOP, "Button", "停止", kPushButton, 0, 244, 4, 40, 12},
            {IDC_STATIC, "Static", "波形", SS_LEFT, 0, 20, 22, 40, 8},
            {IDC_STATIC, "Static", "频率 (Hz)", SS_LEFT, 0, 92, 22, 48, 8},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 144, 22, 40, 8},
            {IDC_STATIC, "Static", "直流偏置 (%)", SS_LEFT, 0, 188, 22, 54, 8},
            {IDC_STATIC, "Static", "占空比 (%)", SS_LEFT, 0, 246, 22, 50, 8},
            {IDC_STATIC, "Static", "左", SS_LEFT, 0, 4, 34, 12, 8},
            {IDC_G_SHAPE_L, "ComboBox", "", kList, 0, 20, 32, 68, 120},
            {IDC_G_FREQUENCY_L, "Edit", "", kNumber, 0, 92, 32, 48, 12},
            {IDC_G_LEVEL_L, "Edit", "", kNumber, 0, 144, 32, 40, 12},
            {IDC_G_OFFSET_L, "Edit", "", kNumber, 0, 188, 32, 40, 12},
            {IDC_G_DUTY_L, "Edit", "", kNumber, 0, 246, 32, 36, 12},
            {IDC_STATIC, "Static", "右", SS_LEFT, 0, 4, 50, 12, 8},
            {IDC_G_SHAPE_R, "ComboBox", "", kList, 0, 20, 48, 68, 120},
            {IDC_G_FREQUENCY_R, "Edit", "", kNumber, 0, 92, 48, 48, 12},
            {IDC_G_LEVEL_R, "Edit", "", kNumber, 0, 144, 48, 40, 12},
            {IDC_G_OFFSET_R, "Edit", "", kNumber, 0, 188, 48, 40, 12},
            {IDC_G_DUTY_R, "Edit", "", kNumber, 0, 246, 48, 36, 12},
            {IDC_G_LINK, "Button", "右声道用左声道的频率", kCheck, 0, 4, 66, 104, 12},
            {IDC_STATIC, "Static", "右声道超前", SS_LEFT, 0, 112, 68, 44, 8},
            {IDC_G_PHASE, "Edit", "", kNumber, 0, 158, 66, 40, 12},
            {IDC_STATIC, "Static", "度", SS_LEFT, 0, 200, 68, 12, 8},
            {IDC_G_BURST, "Button", "猝发", kCheck, 0, 4, 84, 36, 12},
            {IDC_STATIC, "Static", "开", SS_LEFT, 0, 44, 86, 10, 8},
            {IDC_G_BURST_ON, "Edit", "", kNumber, 0, 56, 84, 40, 12},
            {IDC_STATIC, "Static", "个周期，关", SS_LEFT, 0, 98, 86, 42, 8},
            {IDC_G_BURST_OFF, "Edit", "", kNumber, 0, 142, 84, 40, 12},
            {IDC_STATIC, "Static", "个周期", SS_LEFT, 0, 184, 86, 28, 8},
            {IDC_G_SWEEP, "Button", "扫频", kCheck, 0, 4, 102, 36, 12},
            {IDC_G_SWEEP_SCALE, "ComboBox", "", kList, 0, 42, 100, 40, 40},
            {IDC_STATIC, "Static", "从", SS_LEFT, 0, 86, 104, 10, 8},
            {IDC_G_SWEEP_FROM, "Edit", "", kNumber, 0, 98, 102, 40, 12},
            {IDC_STATIC, "Static", "Hz 到", SS_LEFT, 0, 140, 104, 22, 8},
            {IDC_G_SWEEP_TO, "Edit", "", kNumber, 0, 164, 102, 40, 12},
            {IDC_STATIC, "Static", "Hz，", SS_LEFT, 0, 206, 104, 16, 8},
            {IDC_G_SWEEP_TIME, "Edit", "", kNumber, 0, 222, 102, 32, 12},
            {IDC_STATIC, "Static", "秒", SS_LEFT, 0, 256, 104, 10, 8},
            {IDC_G_SWEEP_REPEAT, "Button", "重复", kCheck, 0, 268, 102, 36, 12},
            {IDC_G_READOUT, "Static", "", kReadout, 0, 4, 122, 304, 22},
            {IDC_G_STATUS, "Static", "", kReadout, 0, 4, 146, 304, 20},
        },
    };
}
