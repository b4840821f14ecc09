// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/ImpedanceResources.h"

#include "platform/wnd/CWnd.h"
#include "res/ResourceIds.h"

// "阻抗": three rows of settings and buttons (the reference resistor and the
// level, the measurement and its calibrations; the mechanical parameters'
// method; the exports), the plot with the wiring and the parameters beside
// it (the window makes the plot and the wiring between the rows and the
// status line), and the status line; resizable.
DialogTemplate ImpedanceWindowTemplate()
{
    constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    return DialogTemplate{
        IDD_IMPEDANCE,
        "阻抗",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        400,
        250,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "参考电阻", SS_LEFT, 0, 4, 6, 34, 8},
            {IDC_Z_REFERENCE, "Edit", "", kNumber, 0, 40, 4, 30, 12},
            {IDC_STATIC, "Static", "Ω", SS_LEFT, 0, 72, 6, 8, 8},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 84, 6, 18, 8},
            {IDC_Z_LEVEL, "Edit", "", kNumber, 0, 104, 4, 26, 12},
            {IDC_STATIC, "Static", "dBFS", SS_LEFT, 0, 132, 6, 20, 8},
            {IDC_Z_MEASURE, "Button", "测量", kPushButton, 0, 156, 4, 36, 12},
            {IDC_Z_CAL_JOINED, "Button", "两输入并联", kPushButton, 0, 196, 4, 52, 12},
            {IDC_Z_CAL_SHORT, "Button", "器件短路", kPushButton, 0, 252, 4, 44, 12},
            {IDC_Z_CAL_CLEAR, "Button", "清除校准", kPushButton, 0, 300, 4, 44, 12},
            {IDC_STATIC, "Static", "机械参数", SS_LEFT, 0, 4, 24, 34, 8},
            {IDC_Z_METHOD, "ComboBox", "", kList, 0, 40, 22, 60, 40},
            {IDC_STATIC, "Static", "附加质量 (g)", SS_LEFT, 0, 104, 24, 46, 8},
            {IDC_Z_MASS, "Edit", "", kNumber, 0, 152, 22, 28, 12},
            {IDC_STATIC, "Static", "箱体 (L)", SS_LEFT, 0, 184, 24, 30, 8},
            {IDC_Z_VOLUME, "Edit", "", kNumber, 0, 216, 22, 28, 12},
            {IDC_STATIC, "Static", "Sd (cm²)", SS_LEFT, 0, 248, 24, 32, 8},
            {IDC_Z_SD, "Edit", "", kNumber, 0, 282, 22, 28, 12},
            {IDC_Z_MEASURE_SECOND, "Button", "第二次测量", kPushButton, 0, 314, 22, 52, 12},
            {IDC_Z_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 4, 40, 32, 12},
            {IDC_Z_EXPORT_ZMA, "Button", "ZMA…", kPushButton, 0, 40, 40, 32, 12},
            {IDC_Z_EXPORT_PNG, "Button", "PNG…", kPushButton, 0, 76, 40, 32, 12},
            {IDC_Z_LOG_OHMS, "Button", "对数欧姆轴", kCheck, 0, 114, 40, 56, 12},
            {IDC_Z_CAL_STATE, "Static", "", kReadout, 0, 174, 42, 222, 10},
            {IDC_Z_PARAMS, "Static", "", kReadout, 0, 290, 130, 106, 90},
            {IDC_Z_STATUS, "Static", "", kReadout, 0, 4, 222, 392, 24},
        },
    };
}
