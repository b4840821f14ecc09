// SPDX-License-Identifier: GPL-3.0-or-later
// Identifiers of the program's resources and of the controls in its dialog
// templates, shared by res/ (which registers them) and app/ (which uses them).
#pragma once

// Dialogs, strings and pictures.
constexpr unsigned IDD_ABOUTBOX = 100;
// The same number line serves dialogs, strings and pictures here, but the table keeps each kind in
// a list of its own.
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_ZELK_DIALOG = 102;
// Also written out as the text "#128" in the About box, which the compiler cannot check against
// this constant. Change both or the icon is not found.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDB_TRANSPORT = 129;
constexpr unsigned IDD_ACTION = 130;
constexpr unsigned IDD_MEASURE = 131;
constexpr unsigned IDD_CALIBRATE = 132;
constexpr unsigned IDD_SPECTRUM = 133;
constexpr unsigned IDD_SCOPE = 134;
constexpr unsigned IDD_RESPONSE = 135;
constexpr unsigned IDD_INPUT = 136;
constexpr unsigned IDD_SWEEP = 140; // the distortion sweeps ("失真扫描")
// The dialog ids go on from 142 to 145 further down, beside the controls of their windows. Look
// there before taking the next number; 137 to 139 have no name in this header.
constexpr unsigned IDD_IMD = 141;

// Main dialog.
constexpr unsigned IDC_DISPLAY_FRAME = 1007;
constexpr unsigned IDC_TAB = 1010;

// Control panel.
constexpr unsigned IDC_RECORD_MODE = 1011;
constexpr unsigned IDC_FREQUENCY = 1012;
// The ids of the panel follow neither the layout nor the Tab order; both come from the list in
// ControlPanel.
constexpr unsigned IDC_FREQUENCY_BAR = 1000;
constexpr unsigned IDC_HZ = 1001;
constexpr unsigned IDC_RECORD_MODE_LABEL = 1002;
constexpr unsigned IDC_SIMULATE = 1003;
constexpr unsigned IDC_PLAY_MODE = 1013;
constexpr unsigned IDC_PLAY_MODE_LABEL = 1004;
constexpr unsigned IDC_FREQUENCY_LABEL = 1005;
constexpr unsigned IDC_SHOW_RECORD = 1015;
// Next to IDC_SHOW_RECORD. Calls that take a run of radio buttons, such as CheckRadioButton, need
// the ids of a group to be consecutive.
constexpr unsigned IDC_SHOW_PLAY = 1016;
constexpr unsigned IDC_VOLUME = 1017;
constexpr unsigned IDC_VOLUME_LABEL = 1006;
// The same number as IDC_DISPLAY_FRAME. An id has to be unique only within its dialog, and the two
// lie in different ones; a lookup on the wrong parent would return the other control without an
// error.
constexpr unsigned IDC_PLAY_FILE = 1007;

// Measurement page.
constexpr unsigned IDC_M_FREQUENCY = 1100;
constexpr unsigned IDC_M_LEVEL_LEFT = 1101;
constexpr unsigned IDC_M_LEVEL_RIGHT = 1102;
constexpr unsigned IDC_M_THD = 1103;
constexpr unsigned IDC_M_THDN = 1104;
constexpr unsigned IDC_M_SNR = 1105;
constexpr unsigned IDC_M_HARMONICS = 1106;
constexpr unsigned IDC_M_STATUS = 1107;
constexpr unsigned IDC_M_TONE_FREQUENCY = 1108;
constexpr unsigned IDC_M_TONE_LEVEL = 1109;
constexpr unsigned IDC_M_TONE = 1110;
constexpr unsigned IDC_M_CALIBRATE = 1111;
constexpr unsigned IDC_M_EXPORT_KIND = 1112;
constexpr unsigned IDC_M_EXPORT = 1113;
constexpr unsigned IDC_M_TONE_VOLTS = 1114;
constexpr unsigned IDC_M_SPECTRUM = 1115;
constexpr unsigned IDC_M_SCOPE = 1116;
constexpr unsigned IDC_M_RESPONSE = 1117;
constexpr unsigned IDC_M_INPUT = 1118;
// Names a group box, so that its title, which mentions a channel, can be set. It is also the end
// of the page's first run: 1120 belongs to the calibration dialog.
constexpr unsigned IDC_M_DISTORTION = 1119;
// The tab's buttons of the amplifier bench's windows.
constexpr unsigned IDC_M_SWEEP = 1190;
// The page's second run starts at 1190, clear of the calibration dialog (1120 to 1125) and the
// input dialog (1130 to 1135).
constexpr unsigned IDC_M_IMD = 1191;
constexpr unsigned IDC_M_LOG = 1192;
constexpr unsigned IDC_M_GENERATOR = 1193;
constexpr unsigned IDC_M_IMPEDANCE = 1194;

// The spectrum analyser window.
constexpr unsigned IDC_S_SIZE = 1200;
constexpr unsigned IDC_S_WINDOW = 1201;
constexpr unsigned IDC_S_AVERAGING = 1202;
constexpr unsigned IDC_S_PEAK_HOLD = 1203;
constexpr unsigned IDC_S_LOG_AXIS = 1204;
constexpr unsigned IDC_S_TOP = 1205;
constexpr unsigned IDC_S_RANGE = 1206;
constexpr unsigned IDC_S_EXPORT_CSV = 1207;
constexpr unsigned IDC_S_EXPORT_PNG = 1208;
// No entry in the template: the id is for a child window made in code, so it is unknown to the
// dialog until then. The other ids that end in VIEW work the same way in the templates of the
// scope, the response, the intermodulation, the log and the impedance.
constexpr unsigned IDC_S_VIEW = 1209;
// The window's ids continue at 1850 with the octave analyser's controls.
constexpr unsigned IDC_S_WATERFALL = 1210;

// The oscilloscope window.
constexpr unsigned IDC_O_TIMEBASE = 1300;
constexpr unsigned IDC_O_TRIGGER_CHANNEL = 1301;
constexpr unsigned IDC_O_SLOPE = 1302;
constexpr unsigned IDC_O_LEVEL = 1303;
constexpr unsigned IDC_O_MODE = 1304;
constexpr unsigned IDC_O_POSITION = 1305;
constexpr unsigned IDC_O_RUN = 1306;
constexpr unsigned IDC_O_EXPORT_CSV = 1307;
constexpr unsigned IDC_O_EXPORT_WAV = 1308;
constexpr unsigned IDC_O_EXPORT_PNG = 1309;
constexpr unsigned IDC_O_SHOW_LEFT = 1310;
constexpr unsigned IDC_O_SCALE_LEFT = 1311;
constexpr unsigned IDC_O_OFFSET_LEFT = 1312;
constexpr unsigned IDC_O_SHOW_RIGHT = 1313;
constexpr unsigned IDC_O_SCALE_RIGHT = 1314;
constexpr unsigned IDC_O_OFFSET_RIGHT = 1315;
constexpr unsigned IDC_O_XY = 1316;
constexpr unsigned IDC_O_MEASURE = 1317;
constexpr unsigned IDC_O_CURSORS = 1318;
constexpr unsigned IDC_O_VIEW = 1319;
// The scope's residual trace: shown or not, and its gain.
constexpr unsigned IDC_O_SHOW_RESIDUAL = 1750;
// Away from the scope's run of 1300 to 1319, though both controls stand in the same template; a
// test for that range misses them.
constexpr unsigned IDC_O_RESIDUAL_GAIN = 1751;

// The frequency response window.
constexpr unsigned IDC_R_MEASURE = 1400;
constexpr unsigned IDC_R_LEVEL = 1401;
constexpr unsigned IDC_R_REFERENCE = 1402;
constexpr unsigned IDC_R_SET_REFERENCE = 1403;
constexpr unsigned IDC_R_CLEAR_REFERENCE = 1404;
constexpr unsigned IDC_R_SMOOTHING = 1405;
constexpr unsigned IDC_R_SHOW_PHASE = 1406;
constexpr unsigned IDC_R_SHOW_DISTORTION = 1407;
constexpr unsigned IDC_R_EXPORT_CSV = 1408;
constexpr unsigned IDC_R_EXPORT_PNG = 1409;
constexpr unsigned IDC_R_STATUS = 1410;
constexpr unsigned IDC_R_VIEW = 1411;

// Intermodulation window ("互调").
constexpr unsigned IDC_IMD_STANDARD = 1650;
constexpr unsigned IDC_IMD_F1 = 1651;
constexpr unsigned IDC_IMD_F2 = 1652;
constexpr unsigned IDC_IMD_RATIO = 1653;
constexpr unsigned IDC_IMD_LEVEL = 1654;
constexpr unsigned IDC_IMD_START = 1655;
constexpr unsigned IDC_IMD_STOP = 1656;
constexpr unsigned IDC_IMD_READOUT = 1657;
constexpr unsigned IDC_IMD_STATUS = 1658;
constexpr unsigned IDC_IMD_EXPORT_CSV = 1659;
// The last of the run 1650 to 1660, which lies above the sweeps' 1600 to 1616 although it is
// listed first.
constexpr unsigned IDC_IMD_VIEW = 1660;
// The distortion sweeps' window ("失真扫描").
constexpr unsigned IDC_T_MODE = 1600;
constexpr unsigned IDC_T_FROM = 1601;
constexpr unsigned IDC_T_TO = 1602;
constexpr unsigned IDC_T_STEPS = 1603;
constexpr unsigned IDC_T_LEVEL = 1604;
constexpr unsigned IDC_T_FREQUENCY = 1605;
constexpr unsigned IDC_T_FROM_LEVEL = 1606;
constexpr unsigned IDC_T_TO_LEVEL = 1607;
constexpr unsigned IDC_T_STEP = 1608;
constexpr unsigned IDC_T_LOAD = 1609;
constexpr unsigned IDC_T_START = 1610;
constexpr unsigned IDC_T_FIGURE = 1611;
constexpr unsigned IDC_T_UNIT = 1612;
constexpr unsigned IDC_T_EXPORT_CSV = 1613;
constexpr unsigned IDC_T_EXPORT_PNG = 1614;
constexpr unsigned IDC_T_STATUS = 1615;
constexpr unsigned IDC_T_VIEW = 1616;

// Calibration dialog.
constexpr unsigned IDC_CAL_INPUT_NOW = 1120;
constexpr unsigned IDC_CAL_INPUT_VOLTS = 1121;
constexpr unsigned IDC_CAL_OUTPUT_NOW = 1122;
constexpr unsigned IDC_CAL_OUTPUT_VOLTS = 1123;
constexpr unsigned IDC_CAL_CLEAR = 1124;
// Comes last by number but first in the template, where it is the box around the input's sentence
// and field.
constexpr unsigned IDC_CAL_INPUT_GROUP = 1125;

// The input dialog.
constexpr unsigned IDC_IN_DEVICE = 1130;
constexpr unsigned IDC_IN_CHANNEL = 1131;
constexpr unsigned IDC_IN_RATE = 1132;
constexpr unsigned IDC_IN_FORMAT = 1133;
constexpr unsigned IDC_IN_NOTE = 1134;
// The output's list, the last stop before the buttons. Its number follows the note's, which is a
// static and takes no focus.
constexpr unsigned IDC_IN_OUTPUT = 1135;

// The log window ("记录").
constexpr unsigned IDD_LOG = 142;
constexpr unsigned IDC_L_INTERVAL = 1700;
constexpr unsigned IDC_L_FILE = 1701;
constexpr unsigned IDC_L_BROWSE = 1702;
constexpr unsigned IDC_L_START = 1703;
constexpr unsigned IDC_L_STATUS = 1704;
// The plot between the controls and the status line, without an entry in the template.
constexpr unsigned IDC_L_VIEW = 1705;

// The function generator's window ("信号发生器"). The settings' controls lie
// in one run of ids (IDC_G_FIRST to IDC_G_LAST), which the window maps to
// one handler: each takes effect when it is typed out or chosen.
constexpr unsigned IDD_GENERATOR = 143;
// The start of the run of settings. A new setting has to be numbered inside the run or it will not
// reach the shared handler.
constexpr unsigned IDC_G_UNIT = 1800;
constexpr unsigned IDC_G_SHAPE_L = 1801;
constexpr unsigned IDC_G_FREQUENCY_L = 1802;
constexpr unsigned IDC_G_LEVEL_L = 1803;
constexpr unsigned IDC_G_OFFSET_L = 1804;
constexpr unsigned IDC_G_DUTY_L = 1805;
constexpr unsigned IDC_G_SHAPE_R = 1806;
constexpr unsigned IDC_G_FREQUENCY_R = 1807;
constexpr unsigned IDC_G_LEVEL_R = 1808;
constexpr unsigned IDC_G_OFFSET_R = 1809;
constexpr unsigned IDC_G_DUTY_R = 1810;
constexpr unsigned IDC_G_LINK = 1811;
constexpr unsigned IDC_G_PHASE = 1812;
constexpr unsigned IDC_G_BURST = 1813;
constexpr unsigned IDC_G_BURST_ON = 1814;
constexpr unsigned IDC_G_BURST_OFF = 1815;
constexpr unsigned IDC_G_SWEEP = 1816;
constexpr unsigned IDC_G_SWEEP_SCALE = 1817;
constexpr unsigned IDC_G_SWEEP_FROM = 1818;
constexpr unsigned IDC_G_SWEEP_TO = 1819;
constexpr unsigned IDC_G_SWEEP_TIME = 1820;
constexpr unsigned IDC_G_SWEEP_REPEAT = 1821;
// The ends are aliases, not numbers of their own: 1800 and 1821, so the run covers 22 controls
// with no gaps. A setting added as 1822 also needs IDC_G_LAST moved to it; the numbers up to 1839
// are free for that.
constexpr unsigned IDC_G_FIRST = IDC_G_UNIT;
constexpr unsigned IDC_G_LAST = IDC_G_SWEEP_REPEAT;
// Outside the run, like the three ids after it: a press of 开始 or a change of a read-out must not
// be taken for a changed setting.
constexpr unsigned IDC_G_START = 1840;
constexpr unsigned IDC_G_STOP = 1841;
constexpr unsigned IDC_G_READOUT = 1842;
constexpr unsigned IDC_G_STATUS = 1843;

// The impedance window ("阻抗").
constexpr unsigned IDD_IMPEDANCE = 145;
constexpr unsigned IDC_Z_REFERENCE = 1900;
constexpr unsigned IDC_Z_LEVEL = 1901;
constexpr unsigned IDC_Z_MEASURE = 1902;
constexpr unsigned IDC_Z_CAL_JOINED = 1903;
constexpr unsigned IDC_Z_CAL_SHORT = 1904;
constexpr unsigned IDC_Z_CAL_CLEAR = 1905;
constexpr unsigned IDC_Z_CAL_STATE = 1906;
constexpr unsigned IDC_Z_METHOD = 1907;
constexpr unsigned IDC_Z_MASS = 1908;
constexpr unsigned IDC_Z_SD = 1909;
// The numbers do not give the order on screen: the template puts the volume's field before that of
// IDC_Z_SD, and Tab follows the template.
constexpr unsigned IDC_Z_VOLUME = 1910;
constexpr unsigned IDC_Z_MEASURE_SECOND = 1911;
constexpr unsigned IDC_Z_LOG_OHMS = 1912;
constexpr unsigned IDC_Z_EXPORT_CSV = 1913;
constexpr unsigned IDC_Z_EXPORT_ZMA = 1914;
constexpr unsigned IDC_Z_EXPORT_PNG = 1915;
constexpr unsigned IDC_Z_PARAMS = 1916;
constexpr unsigned IDC_Z_STATUS = 1917;
constexpr unsigned IDC_Z_VIEW = 1918;
// Like the plot's id just above, one that the window gives to a child it makes itself; neither is
// in the template.
constexpr unsigned IDC_Z_WIRING = 1919;

// Toolbar buttons whose tooltips come from the string table.
constexpr unsigned IDS_TB_PLAY = 1000;
// These values are command ids of toolbar buttons, used again as string ids so that a tooltip is
// found with no table between them. Renumbering a button means changing both.
constexpr unsigned IDS_TB_STOP = 1001;
// Not 1002: the number is that of the button's command and does not continue the two above.
constexpr unsigned IDS_TB_RECORD = 1005;

// The spectrum window's octave analyser and the measurement microphone's
// dialog ("麦克风…").
constexpr unsigned IDD_MICROPHONE = 144;
// The second run of the spectrum window's ids, far from 1200 to 1210. Both belong to one dialog
// and must not overlap.
constexpr unsigned IDC_S_BANDS = 1850;
constexpr unsigned IDC_S_WEIGHTING = 1851;
constexpr unsigned IDC_S_LEQ = 1852;
constexpr unsigned IDC_S_LEQ_RESET = 1853;
constexpr unsigned IDC_S_MICROPHONE = 1854;
// The octave bands' view has an id apart from IDC_S_VIEW, so both can exist as children of the
// same window.
constexpr unsigned IDC_S_OCTAVE_VIEW = 1855;
constexpr unsigned IDC_MIC_FILE = 1860;
constexpr unsigned IDC_MIC_LOAD = 1861;
constexpr unsigned IDC_MIC_CLEAR = 1862;
constexpr unsigned IDC_MIC_SPL = 1863;
// The 94 in the name and in the button's caption is text. The id carries no level, so a handler
// has to supply the figure itself, as for 114 below.
constexpr unsigned IDC_MIC_SPL_94 = 1864;
constexpr unsigned IDC_MIC_SPL_114 = 1865;
constexpr unsigned IDC_MIC_SPL_CLEAR = 1866;
