// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/ProgramResources.h"

#include "res/GeneratorResources.h"
#include "res/ImdResources.h"
#include "res/ImpedanceResources.h"
#include "res/MicrophoneResources.h"

#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/Resources.h"
#include "res/ResourceIds.h"
#include "res/ResourceImages.h"
#include "res/SweepTemplate.h"

namespace {

// Push and radio buttons take the keyboard focus with Tab, as such buttons
// in a dialog template do by default.
constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
// BS_AUTORADIOBUTTON clears the other radio buttons of its group when one is chosen, with no code
// in the handler. BS_MULTILINE lets the caption wrap, which the panel's radio buttons need: they
// are 20 and 23 units wide and stand upright, with their four characters one below another.
constexpr DWORD kRadioButton = BS_AUTORADIOBUTTON | BS_MULTILINE | WS_TABSTOP;

// The icon is a static whose text "#128" names the resource by number, so it shows what
// RegisterProgramResources files under IDR_MAINFRAME; a new value for that id has to be written
// here too. SOUNDLAB_VERSION is joined to the text before it by the compiler and must therefore be
// a string literal: a bare number would not compile.
DialogTemplate AboutBox()
{
    // DS_SETFONT makes the font's name and size count, and the dialog units are derived from that
    // font. Changing 宋体 9 thus rescales the whole box, not the letters alone. IDOK with
    // BS_DEFPUSHBUTTON is the button that Enter presses.
    return DialogTemplate{
        IDD_ABOUTBOX,
        "关于 Zelk",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        235,
        147,
        "宋体",
        9,
        {
            {IDC_STATIC, "Static", "#128", SS_ICON, 0, 11, 17, 20, 20},
            {IDC_STATIC, "Static", "Zelk 1.0 版", SS_LEFT | SS_NOPREFIX, 0, 40, 10, 119, 8},
            {IDC_STATIC, "Static", "声卡信号发生与测量", SS_LEFT, 0, 40, 25, 119, 8},
            {IDC_STATIC, "Static", "版本 " SOUNDLAB_VERSION, SS_LEFT | SS_NOPREFIX, 0, 40, 40, 119, 8},
            {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 178, 7, 50, 14},
        },
    };
}

// Holds just the frame of the display and the tab control; the tabs and the pages in them have to
// be added at run time. The pages are templates of their own with WS_CHILD. The frame ends at y
// 290 (15 + 275) and the tab starts at 297, so a taller frame has to push the tab and the dialog's
// 431 units down with it.
DialogTemplate MainDialog()
{
    // WS_VISIBLE stands in this template alone among those of this file: the dialog shows as soon
    // as it is made, while the others wait for a call that shows them. WS_EX_APPWINDOW gives it a
    // button on the taskbar.
    return DialogTemplate{
        IDD_ZELK_DIALOG,
        "Morvel",
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
        WS_EX_APPWINDOW,
        0,
        0,
        454,
        431,
        "宋体",
        9,
        {
            {IDC_DISPLAY_FRAME, "Static", "", SS_BLACKFRAME | WS_BORDER, WS_EX_CLIENTEDGE, 14, 15, 422, 275},
            {IDC_TAB, "SysTabControl32", "", 0, 0, 18, 297, 418, 118},
        },
    };
}

// WS_CHILD with no caption: the panel has no frame of its own and needs a parent window to be made
// in. Its two group boxes are buttons by class but only draw a border and a title; the controls
// inside them are siblings placed within the box by their coordinates, so moving a box does not
// move them.
DialogTemplate ControlPanel()
{
    // The two radio buttons stand between the boxes, of which one ends at x 107 and the other
    // starts at 138. BS_LEFTTEXT puts the first one's text left of its circle, on the recording
    // side; the second keeps its text on the playing side. The vertical trackbar counts from the
    // top, so its lowest position is at the upper end: code that wants up to mean louder has to
    // turn the value round.
    return DialogTemplate{
        IDD_ACTION,
        "",
        WS_CHILD,
        0,
        0,
        0,
        393,
        125,
        "MS Shell Dlg",
        8,
        {
            {IDC_RECORD_MODE, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 21, 28, 62, 125},
            {IDC_FREQUENCY, "Edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 147, 67, 56, 14},
            // In the Tab order, so that its keys are reached without the mouse.
            {IDC_FREQUENCY_BAR, "ScrollBar", "", SBS_HORZ | WS_TABSTOP, 0, 143, 54, 150, 10},
            {IDC_HZ, "Static", "Hz", SS_LEFT, 0, 211, 69, 13, 9},
            {IDC_RECORD_MODE_LABEL, "Static", "音频模式", SS_LEFT, 0, 20, 17, 41, 9},
            {IDC_SIMULATE, "Button", "打开", kPushButton, 0, 227, 70, 40, 12},
            {IDC_STATIC, "Button", "录音设置", BS_GROUPBOX, 0, 10, 3, 97, 94},
            {IDC_PLAY_MODE, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 144, 28, 62, 129},
            {IDC_PLAY_MODE_LABEL, "Static", "音频模式", SS_LEFT, 0, 146, 18, 41, 9},
            {IDC_STATIC, "Button", "播放设置", BS_GROUPBOX, 0, 138, 4, 222, 94},
            {IDC_FREQUENCY_LABEL, "Static", "模拟频率：", SS_LEFT, 0, 143, 45, 41, 9},
            {IDC_SHOW_RECORD, "Button", "录音显示", kRadioButton | BS_LEFTTEXT, 0, 106, 7, 20, 42},
            {IDC_SHOW_PLAY, "Button", "播放显示", kRadioButton, 0, 115, 35, 23, 37},
            {IDC_VOLUME, "msctls_trackbar32", "", TBS_VERT | TBS_BOTH | TBS_AUTOTICKS | WS_TABSTOP, 0, 327, 8, 30, 88},
            {IDC_VOLUME_LABEL, "Static", "音量控制", SS_LEFT, 0, 314, 16, 9, 38},
            {IDC_PLAY_FILE, "Button", "播放指定文件", kPushButton, 0, 230, 28, 61, 12},
        },
    };
}

// The "测量" page on the main dialog's second tab: read-outs above, the test
// tone, calibration, export and the tool windows in two rows along the
// bottom. The page fills the tab below its row of tabs, 111 dialog units
// high with the fonts of a usual desktop: nothing may lie lower. A level
// read-out takes two lines once it shows volts, and so does the status
// (the fundamental, then the measurement's floor).
DialogTemplate MeasurePage()
{
    // The read-outs start empty and are filled by id, which is why each has one, while the fixed
    // labels share IDC_STATIC and cannot be told apart by a lookup.
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    // Frequency and level of the tone are plain text fields. A level in dBFS is usually negative,
    // and ES_NUMBER would not let the minus sign be typed.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // The heights are used up to the last unit: the bottom row ends at 99 + 12 = 111, the page's
    // height. In the level box the left read-out runs from 9 to 25, where the right one starts and
    // runs to 41 of 42; the status ends at 68 + 16 = 84 in a box that ends at 85. One more line
    // anywhere needs room taken from elsewhere. 记录… comes last in the list and so last in the Tab
    // order, though it is drawn in the frequency box at the top.
    return DialogTemplate{
        IDD_MEASURE,
        "",
        WS_CHILD,
        0,
        0,
        0,
        408,
        111,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Button", "频率计", BS_GROUPBOX, 0, 6, 0, 98, 42},
            {IDC_M_FREQUENCY, "Static", "", kReadout, 0, 12, 18, 88, 10},
            {IDC_STATIC, "Button", "电平", BS_GROUPBOX, 0, 108, 0, 296, 42},
            {IDC_STATIC, "Static", "左", SS_LEFT, 0, 114, 9, 10, 8},
            {IDC_M_LEVEL_LEFT, "Static", "", kReadout, 0, 126, 9, 275, 16},
            {IDC_STATIC, "Static", "右", SS_LEFT, 0, 114, 25, 10, 8},
            {IDC_M_LEVEL_RIGHT, "Static", "", kReadout, 0, 126, 25, 275, 16},
            {IDC_M_DISTORTION, "Button", "失真（左声道）", BS_GROUPBOX, 0, 6, 43, 398, 42},
            {IDC_M_THD, "Static", "", kReadout, 0, 12, 52, 108, 8},
            {IDC_M_THDN, "Static", "", kReadout, 0, 122, 52, 118, 8},
            {IDC_M_SNR, "Static", "", kReadout, 0, 242, 52, 159, 8},
            {IDC_M_HARMONICS, "Static", "", kReadout, 0, 12, 60, 389, 8},
            {IDC_M_STATUS, "Static", "", kReadout, 0, 12, 68, 306, 16},
            {IDC_M_SWEEP, "Button", "失真扫描…", kPushButton, 0, 320, 70, 48, 12},
            {IDC_M_IMD, "Button", "互调…", kPushButton, 0, 370, 70, 30, 12},
            {IDC_STATIC, "Static", "测试音：", SS_LEFT, 0, 6, 88, 30, 8},
            {IDC_M_TONE_FREQUENCY, "Edit", "", kNumber, 0, 36, 86, 34, 12},
            {IDC_STATIC, "Static", "Hz", SS_LEFT, 0, 72, 88, 10, 8},
            {IDC_M_TONE_LEVEL, "Edit", "", kNumber, 0, 84, 86, 28, 12},
            {IDC_STATIC, "Static", "dBFS", SS_LEFT, 0, 114, 88, 18, 8},
            {IDC_M_TONE, "Button", "开始测试音", kPushButton, 0, 134, 86, 48, 12},
            {IDC_M_TONE_VOLTS, "Static", "", kReadout, 0, 188, 88, 213, 8},
            {IDC_M_CALIBRATE, "Button", "校准…", kPushButton, 0, 6, 99, 30, 12},
            {IDC_M_EXPORT_KIND, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 40, 99, 62, 80},
            {IDC_M_EXPORT, "Button", "导出…", kPushButton, 0, 106, 99, 30, 12},
            {IDC_M_INPUT, "Button", "输入…", kPushButton, 0, 140, 99, 30, 12},
            {IDC_M_RESPONSE, "Button", "频率响应…", kPushButton, 0, 174, 99, 48, 12},
            {IDC_M_SCOPE, "Button", "示波器…", kPushButton, 0, 226, 99, 38, 12},
            {IDC_M_SPECTRUM, "Button", "频谱…", kPushButton, 0, 268, 99, 30, 12},
            {IDC_M_GENERATOR, "Button", "信号发生器…", kPushButton, 0, 302, 99, 58, 12},
            {IDC_M_IMPEDANCE, "Button", "阻抗…", kPushButton, 0, 364, 99, 30, 12},
            {IDC_M_LOG, "Button", "记录…", kPushButton, 0, 70, 28, 30, 11},
        },
    };
}

// "校准…": the true voltages, read from a multimeter, of what the input
// carries now and of what the output plays at the test tone's level. Each
// side's sentence takes two lines.
DialogTemplate CalibrateDialog()
{
    // The input's group box has an id and the output's has not, so the first title, which names a
    // side, can be changed at run time. Each sentence gets 17 units for its two lines (15 to 32)
    // before the field at 35. Enter presses 确定 through BS_DEFPUSHBUTTON, and Esc sends IDCANCEL
    // like 取消.
    return DialogTemplate{
        IDD_CALIBRATE,
        "校准",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        260,
        134,
        "MS Shell Dlg",
        8,
        {
            {IDC_CAL_INPUT_GROUP, "Button", "输入（左声道）", BS_GROUPBOX, 0, 7, 4, 246, 50},
            {IDC_CAL_INPUT_NOW, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 14, 15, 234, 17},
            {IDC_STATIC, "Static", "万用表读数 (Vrms)：", SS_LEFT, 0, 14, 37, 80, 8},
            {IDC_CAL_INPUT_VOLTS, "Edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 96, 35, 60, 12},
            {IDC_STATIC, "Button", "输出", BS_GROUPBOX, 0, 7, 58, 246, 50},
            {IDC_CAL_OUTPUT_NOW, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 14, 69, 234, 17},
            {IDC_STATIC, "Static", "万用表读数 (Vrms)：", SS_LEFT, 0, 14, 91, 80, 8},
            {IDC_CAL_OUTPUT_VOLTS, "Edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 96, 89, 60, 12},
            {IDC_CAL_CLEAR, "Button", "清除校准", kPushButton, 0, 7, 114, 50, 14},
            {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 148, 114, 50, 14},
            {IDCANCEL, "Button", "取消", kPushButton, 0, 203, 114, 50, 14},
        },
    };
}

// "输入…" on the "测量" tab: what every instrument measures from. The
// device list starts with "跟随主窗口"; rate and resolution are those a
// chosen device is captured at, and the test tone played at on a chosen
// output ("默认输出" first).
DialogTemplate InputDialog()
{
    // With CBS_DROPDOWNLIST the user can pick a listed device or rate but not type one, so a
    // selection is an index into what was filled in, or none while the list is empty.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // The note takes the room right of the three short lists: they end at x 134 (54 + 80), it
    // starts at 140. The output's list drops 120 units from y 79 and so past the dialog's 120;
    // that works because a dropped list is a popup window and is not clipped by its dialog.
    return DialogTemplate{
        IDD_INPUT,
        "输入",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        260,
        120,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "输入设备：", SS_LEFT, 0, 7, 9, 44, 8},
            {IDC_IN_DEVICE, "ComboBox", "", kList, 0, 54, 7, 199, 120},
            {IDC_STATIC, "Static", "测量声道：", SS_LEFT, 0, 7, 27, 44, 8},
            {IDC_IN_CHANNEL, "ComboBox", "", kList, 0, 54, 25, 80, 60},
            {IDC_STATIC, "Static", "采样率：", SS_LEFT, 0, 7, 45, 44, 8},
            {IDC_IN_RATE, "ComboBox", "", kList, 0, 54, 43, 80, 100},
            {IDC_STATIC, "Static", "分辨率：", SS_LEFT, 0, 7, 63, 44, 8},
            {IDC_IN_FORMAT, "ComboBox", "", kList, 0, 54, 61, 80, 60},
            {IDC_IN_NOTE, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 140, 27, 113, 50},
            {IDC_STATIC, "Static", "输出设备：", SS_LEFT, 0, 7, 81, 44, 8},
            {IDC_IN_OUTPUT, "ComboBox", "", kList, 0, 54, 79, 199, 120},
            {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 148, 100, 50, 14},
            {IDCANCEL, "Button", "取消", kPushButton, 0, 203, 100, 50, 14},
        },
    };
}

// "频谱…": the dB spectrum of the measured side, resizable; the view (the
// spectrum's or the octave bands') takes the room below the two rows of
// controls, the second the octave analyser's and the microphone's.
DialogTemplate SpectrumWindow()
{
    // The lists come without items; the window that opens this template has to fill them and
    // choose a first entry, or they show blank.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // An auto check box turns its own mark before it tells its parent, so a handler reads the new
    // state and must not toggle it again.
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    // The top of a dB scale may lie below zero, and these fields accept the minus sign. At 24
    // units they are narrow, so longer numbers scroll.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // Neither view has an entry: IDC_S_VIEW and IDC_S_OCTAVE_VIEW are not in this list, and a
    // lookup finds nothing until they are made. The controls end at y 34 (22 + 12), where the
    // views' room begins; a third row would need that start moved as well. The first row reaches x
    // 538 (504 + 34) of 552.
    return DialogTemplate{
        IDD_SPECTRUM,
        "频谱",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        552,
        260,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "点数", SS_LEFT, 0, 4, 6, 18, 8},
            {IDC_S_SIZE, "ComboBox", "", kList, 0, 22, 4, 38, 120},
            {IDC_STATIC, "Static", "窗", SS_LEFT, 0, 64, 6, 10, 8},
            {IDC_S_WINDOW, "ComboBox", "", kList, 0, 74, 4, 68, 80},
            {IDC_STATIC, "Static", "平均", SS_LEFT, 0, 146, 6, 18, 8},
            {IDC_S_AVERAGING, "ComboBox", "", kList, 0, 164, 4, 56, 80},
            {IDC_S_PEAK_HOLD, "Button", "峰值保持", kCheck, 0, 224, 5, 40, 10},
            {IDC_S_LOG_AXIS, "Button", "对数频率", kCheck, 0, 266, 5, 40, 10},
            {IDC_STATIC, "Static", "顶部", SS_LEFT, 0, 308, 6, 18, 8},
            {IDC_S_TOP, "Edit", "", kNumber, 0, 326, 4, 24, 12},
            {IDC_STATIC, "Static", "dB", SS_LEFT, 0, 352, 6, 12, 8},
            {IDC_STATIC, "Static", "范围", SS_LEFT, 0, 366, 6, 18, 8},
            {IDC_S_RANGE, "Edit", "", kNumber, 0, 384, 4, 24, 12},
            {IDC_STATIC, "Static", "dB", SS_LEFT, 0, 410, 6, 12, 8},
            {IDC_S_WATERFALL, "Button", "瀑布图", kCheck, 0, 424, 5, 38, 10},
            {IDC_S_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 466, 4, 34, 12},
            {IDC_S_EXPORT_PNG, "Button", "PNG…", kPushButton, 0, 504, 4, 34, 12},
            {IDC_STATIC, "Static", "显示", SS_LEFT, 0, 4, 24, 18, 8},
            {IDC_S_BANDS, "ComboBox", "", kList, 0, 22, 22, 56, 80},
            {IDC_STATIC, "Static", "计权", SS_LEFT, 0, 82, 24, 18, 8},
            {IDC_S_WEIGHTING, "ComboBox", "", kList, 0, 100, 22, 28, 60},
            {IDC_STATIC, "Static", "Leq", SS_LEFT, 0, 132, 24, 14, 8},
            {IDC_S_LEQ, "ComboBox", "", kList, 0, 146, 22, 40, 80},
            {IDC_S_LEQ_RESET, "Button", "复位", kPushButton, 0, 190, 22, 26, 12},
            {IDC_S_MICROPHONE, "Button", "麦克风…", kPushButton, 0, 220, 22, 40, 12},
        },
    };
}

// "示波器…": the triggered trace of the measured side, resizable; the view
// takes the room between the two rows of controls and the two read-outs.
DialogTemplate ScopeWindow()
{
    // The height in an entry counts for the dropped list: 160 for the time base against 60 for the
    // trigger's lists, whose closed boxes look the same.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    // Trigger level, position and offsets share this style; it sets no range, so limits such as
    // those of a percentage have to be applied where the text is read.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // Both read-outs are one line high (10 units), so text too long for 448 units wraps out of
    // sight.
    constexpr DWORD kReadout = SS_LEFT | SS_NOPREFIX;
    // The right channel's four controls are the left's moved by 128 units: 4, 26, 86, 102 become
    // 132, 154, 214, 230; move both sets together. IDC_O_RUN starts out as 停止, the wording for a
    // scope that is running, so a scope opened at rest needs its caption set. The read-outs end at
    // 276 and 287 of 290, and the trace has the room from about y 32 to 266.
    return DialogTemplate{
        IDD_SCOPE,
        "示波器",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        460,
        290,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "时基", SS_LEFT, 0, 4, 6, 16, 8},
            {IDC_O_TIMEBASE, "ComboBox", "", kList, 0, 20, 4, 52, 160},
            {IDC_STATIC, "Static", "触发", SS_LEFT, 0, 76, 6, 16, 8},
            {IDC_O_TRIGGER_CHANNEL, "ComboBox", "", kList, 0, 92, 4, 28, 60},
            {IDC_O_SLOPE, "ComboBox", "", kList, 0, 122, 4, 40, 60},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 166, 6, 16, 8},
            {IDC_O_LEVEL, "Edit", "", kNumber, 0, 182, 4, 32, 12},
            {IDC_O_MODE, "ComboBox", "", kList, 0, 218, 4, 36, 60},
            {IDC_STATIC, "Static", "位置 %", SS_LEFT, 0, 258, 6, 24, 8},
            {IDC_O_POSITION, "Edit", "", kNumber, 0, 282, 4, 22, 12},
            {IDC_O_RUN, "Button", "停止", kPushButton, 0, 310, 4, 36, 12},
            {IDC_O_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 352, 4, 32, 12},
            {IDC_O_EXPORT_WAV, "Button", "WAV…", kPushButton, 0, 388, 4, 32, 12},
            {IDC_O_EXPORT_PNG, "Button", "PNG…", kPushButton, 0, 424, 4, 32, 12},
            {IDC_O_SHOW_LEFT, "Button", "左", kCheck, 0, 4, 21, 20, 10},
            {IDC_O_SCALE_LEFT, "ComboBox", "", kList, 0, 26, 20, 56, 120},
            {IDC_STATIC, "Static", "偏移", SS_LEFT, 0, 86, 22, 16, 8},
            {IDC_O_OFFSET_LEFT, "Edit", "", kNumber, 0, 102, 20, 22, 12},
            {IDC_O_SHOW_RIGHT, "Button", "右", kCheck, 0, 132, 21, 20, 10},
            {IDC_O_SCALE_RIGHT, "ComboBox", "", kList, 0, 154, 20, 56, 120},
            {IDC_STATIC, "Static", "偏移", SS_LEFT, 0, 214, 22, 16, 8},
            {IDC_O_OFFSET_RIGHT, "Edit", "", kNumber, 0, 230, 20, 22, 12},
            {IDC_O_XY, "Button", "XY", kCheck, 0, 262, 21, 24, 10},
            {IDC_O_SHOW_RESIDUAL, "Button", "残差", kCheck, 0, 294, 21, 30, 10},
            {IDC_O_RESIDUAL_GAIN, "ComboBox", "", kList, 0, 326, 20, 40, 80},
            {IDC_O_MEASURE, "Static", "", kReadout, 0, 6, 266, 448, 10},
            {IDC_O_CURSORS, "Static", "", kReadout, 0, 6, 277, 448, 10},
        },
    };
}

// "频率响应…": the Bode plot of a sweep's response, resizable; the view takes
// the room between the row of controls and the read-out.
DialogTemplate ResponseWindow()
{
    // Reference and smoothing can only be picked from the lists, so no text has to be parsed for
    // them.
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // The row of controls ends at y 16 and the status starts at 248, so the plot can have up to
    // 232 units; IDC_R_VIEW is not listed. The status is 20 units high for two lines and ends at
    // 268 of 270. Being resizable, the window has to place the plot and the status anew when its
    // size changes, as a template fixes only the first layout.
    return DialogTemplate{
        IDD_RESPONSE,
        "频率响应",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        500,
        270,
        "MS Shell Dlg",
        8,
        {
            {IDC_R_MEASURE, "Button", "测量", kPushButton, 0, 4, 4, 32, 12},
            {IDC_STATIC, "Static", "电平", SS_LEFT, 0, 40, 6, 16, 8},
            {IDC_R_LEVEL, "Edit", "", kNumber, 0, 56, 4, 24, 12},
            {IDC_STATIC, "Static", "dBFS", SS_LEFT, 0, 82, 6, 18, 8},
            {IDC_STATIC, "Static", "参考", SS_LEFT, 0, 102, 6, 16, 8},
            {IDC_R_REFERENCE, "ComboBox", "", kList, 0, 118, 4, 48, 60},
            {IDC_R_SET_REFERENCE, "Button", "设为参考", kPushButton, 0, 170, 4, 38, 12},
            {IDC_R_CLEAR_REFERENCE, "Button", "清除参考", kPushButton, 0, 210, 4, 38, 12},
            {IDC_STATIC, "Static", "平滑", SS_LEFT, 0, 252, 6, 16, 8},
            {IDC_R_SMOOTHING, "ComboBox", "", kList, 0, 268, 4, 56, 80},
            {IDC_R_SHOW_PHASE, "Button", "相位", kCheck, 0, 328, 5, 28, 10},
            {IDC_R_SHOW_DISTORTION, "Button", "失真", kCheck, 0, 358, 5, 28, 10},
            {IDC_R_EXPORT_CSV, "Button", "CSV…", kPushButton, 0, 390, 4, 32, 12},
            {IDC_R_EXPORT_PNG, "Button", "PNG…", kPushButton, 0, 426, 4, 32, 12},
            {IDC_R_STATUS, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 4, 248, 492, 20},
        },
    };
}

// "记录…": the log of the measured input, resizable; the plot takes the room
// between the row of controls and the status line.
DialogTemplate LogWindow()
{
    // The interval may hold a fraction or any other text, as no ES_NUMBER limits it.
    constexpr DWORD kNumber = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // The same bits as kNumber under a second name, for the field that takes a path; changing one
    // leaves the other as it is. ES_AUTOHSCROLL matters most here, since a path is easily longer
    // than the box.
    constexpr DWORD kText = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    // The path field takes the width that is left, from x 80 to 324, with 浏览… at 328. The plot
    // goes between y 16 and the status at 218, which ends at 238 of 240.
    return DialogTemplate{
        IDD_LOG,
        "记录",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT,
        0,
        0,
        0,
        440,
        240,
        "MS Shell Dlg",
        8,
        {
            {IDC_STATIC, "Static", "间隔", SS_LEFT, 0, 4, 6, 16, 8},
            {IDC_L_INTERVAL, "Edit", "", kNumber, 0, 20, 4, 28, 12},
            {IDC_STATIC, "Static", "秒", SS_LEFT, 0, 50, 6, 10, 8},
            {IDC_STATIC, "Static", "文件", SS_LEFT, 0, 64, 6, 16, 8},
            {IDC_L_FILE, "Edit", "", kText, 0, 80, 4, 244, 12},
            {IDC_L_BROWSE, "Button", "浏览…", kPushButton, 0, 328, 4, 34, 12},
            {IDC_L_START, "Button", "开始", kPushButton, 0, 366, 4, 34, 12},
            {IDC_L_STATUS, "Static", "", SS_LEFT | SS_NOPREFIX, 0, 4, 218, 432, 20},
        },
    };
}

} // namespace

// Gathers the templates, strings and pictures in one table and hands it over in a single call.
// Nothing ties an id in ResourceIds.h to an entry here: a new dialog needs its id, its function
// and a line in this one, and leaving out the last still compiles and shows up only when the
// dialog is opened.
void RegisterProgramResources()
{
    ResourceTable table;
    // Each function returns a complete template by value, so the table depends on no static data
    // that would have to be set up first. The ten listed here are those of this file's unnamed
    // namespace.
    table.dialogs = {AboutBox(),       MainDialog(),  ControlPanel(),   MeasurePage(), CalibrateDialog(),
                     SpectrumWindow(), ScopeWindow(), ResponseWindow(), InputDialog(), LogWindow()};
    // Templates written in files of their own are appended after the braced list. They must come
    // after it, since the assignment above replaces the contents and would drop anything pushed
    // before. With these five the table holds fifteen dialogs.
    table.dialogs.push_back(ImdWindowTemplate());
    table.dialogs.push_back(MicrophoneDialogTemplate());
    // The distortion sweeps' window.
    table.dialogs.push_back(SweepWindow());
    // The function generator.
    table.dialogs.push_back(GeneratorWindowTemplate());
    // The impedance window.
    table.dialogs.push_back(ImpedanceWindowTemplate());
    // Strings are filed under ids apart from the controls: 1000, 1001 and 1005 also number
    // controls of the panel. In the first text the ampersand marks A as the key of a menu entry.
    table.strings = {
        {IDS_ABOUTBOX, "关于 Morvel(&A)..."},
        // Tooltips of the toolbar buttons, found under their command ids.
        {IDS_TB_PLAY, "播放"},
        {IDS_TB_STOP, "停止"},
        {IDS_TB_RECORD, "录音"},
    };
    // The size goes with the bytes, as their address alone does not tell where they end. The id is
    // the 128 that the About box asks for as "#128".
    table.icons = {{IDR_MAINFRAME, g_resIcon128, g_resIcon128Size}};
    // One bitmap serves the toolbar; its id, IDB_TRANSPORT, differs from those of the buttons,
    // which find their tooltips under IDS_TB_PLAY and its neighbours.
    table.bitmaps = {{IDB_TRANSPORT, g_resToolbar129, g_resToolbar129Size}};
    // Must stay last: the table is a local that ends with this function, so an entry added to it
    // after this call would be lost.
    RegisterResources(table);
}
