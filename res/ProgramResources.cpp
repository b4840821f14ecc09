#include "res/ProgramResources.h"

#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/Resources.h"
#include "res/ResourceIds.h"
#include "res/ResourceImages.h"

namespace {

// Push and radio buttons take the keyboard focus with Tab, as such buttons
// in a dialog template do by default.
constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kRadioButton = BS_AUTORADIOBUTTON | BS_MULTILINE | WS_TABSTOP;

DialogTemplate AboutBox()
{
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
            {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 178, 7, 50, 14},
        },
    };
}

DialogTemplate MainDialog()
{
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

DialogTemplate ControlPanel()
{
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
            {IDC_FREQUENCY_BAR, "ScrollBar", "", SBS_HORZ, 0, 143, 54, 150, 10},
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

} // namespace

void RegisterProgramResources()
{
    ResourceTable table;
    table.dialogs = {AboutBox(), MainDialog(), ControlPanel()};
    table.strings = {
        {IDS_ABOUTBOX, "关于 Morvel(&A)..."},
        // Tooltips of the toolbar buttons, found under their command ids.
        {IDS_TB_PLAY, "播放"},
        {IDS_TB_STOP, "停止"},
        {IDS_TB_RECORD, "录音"},
    };
    table.icons = {{IDR_MAINFRAME, g_resIcon128, g_resIcon128Size}};
    table.bitmaps = {{IDB_TRANSPORT, g_resToolbar129, g_resToolbar129Size}};
    RegisterResources(table);
}
