// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/MicrophoneResources.h"

#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

// "麦克风": the calibration file applied with its load and clear buttons, and
// the SPL calibration against a calibrator's 1 kHz tone with its state.
DialogTemplate MicrophoneDialogTemplate()
{
    constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
    // A file's name may hold an ampersand, which SS_NOPREFIX keeps visible. At 16 units each
    // read-out has room for two lines of 8.
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    // DS_MODALFRAME without WS_THICKFRAME gives a fixed size, so the entries keep their places. 关闭
    // carries IDCANCEL, the id that Esc and the title bar's close box send too: the three ways out
    // meet in one command. No button has IDOK, so there is no accept step beside closing.
    return DialogTemplate{
        IDD_MICROPHONE,
        "测量麦克风",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        260,
        120,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "校准文件：", SS_LEFT, 0, 7, 7, 246, 8},
            {IDC_MIC_FILE, "Static", "", kReadout, 0, 7, 17, 246, 16},
            {IDC_MIC_LOAD, "Button", "载入…", kPushButton, 0, 7, 36, 50, 14},
            {IDC_MIC_CLEAR, "Button", "清除", kPushButton, 0, 61, 36, 50, 14},
            {IDC_STATIC, "Static", "声校准器（1 kHz）：", SS_LEFT, 0, 7, 58, 246, 8},
            {IDC_MIC_SPL, "Static", "", kReadout, 0, 7, 68, 246, 16},
            {IDC_MIC_SPL_94, "Button", "94 dB", kPushButton, 0, 7, 86, 50, 14},
            {IDC_MIC_SPL_114, "Button", "114 dB", kPushButton, 0, 61, 86, 50, 14},
            {IDC_MIC_SPL_CLEAR, "Button", "清除", kPushButton, 0, 115, 86, 50, 14},
            {IDCANCEL, "Button", "关闭", kPushButton, 0, 203, 100, 50, 14},
        },
    };
}
