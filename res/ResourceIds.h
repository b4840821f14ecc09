// Identifiers of the program's resources and of the controls in its dialog
// templates, shared by res/ (which registers them) and app/ (which uses them).
#pragma once

// Dialogs, strings and pictures.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_ZELK_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDB_TRANSPORT = 129;
constexpr unsigned IDD_ACTION = 130;

// Main dialog.
constexpr unsigned IDC_DISPLAY_FRAME = 1007;
constexpr unsigned IDC_TAB = 1010;

// Control panel.
constexpr unsigned IDC_RECORD_MODE = 1011;
constexpr unsigned IDC_FREQUENCY = 1012;
constexpr unsigned IDC_FREQUENCY_BAR = 1000;
constexpr unsigned IDC_HZ = 1001;
constexpr unsigned IDC_RECORD_MODE_LABEL = 1002;
constexpr unsigned IDC_SIMULATE = 1003;
constexpr unsigned IDC_PLAY_MODE = 1013;
constexpr unsigned IDC_PLAY_MODE_LABEL = 1004;
constexpr unsigned IDC_FREQUENCY_LABEL = 1005;
constexpr unsigned IDC_SHOW_RECORD = 1015;
constexpr unsigned IDC_SHOW_PLAY = 1016;
constexpr unsigned IDC_VOLUME = 1017;
constexpr unsigned IDC_VOLUME_LABEL = 1006;
constexpr unsigned IDC_PLAY_FILE = 1007;

// Toolbar buttons whose tooltips come from the string table.
constexpr unsigned IDS_TB_PLAY = 1000;
constexpr unsigned IDS_TB_STOP = 1001;
constexpr unsigned IDS_TB_RECORD = 1005;
