// SPDX-License-Identifier: GPL-3.0-or-later
// Settings that survive a restart, in the style of the class library's
// profile functions: named entries in sections, kept in the user's XDG
// config folder ($XDG_CONFIG_HOME/soundlab/soundlab.ini, else
// ~/.config/soundlab/soundlab.ini). The measurement page, the calibration
// dialog and the command line read and write their settings through these;
// specified start-up values never come from here.
//
// Any thread, and any number of copies of the program, may call them. Each
// write reads the file afresh and replaces it whole (written beside it, then
// renamed: WriteWholeFile), holding a lock on "soundlab.ini.lock" beside it
// for at most two seconds, so that a crash never leaves half a file and two
// copies writing at once keep both their entries; writing the value an entry
// holds already leaves the file alone. A file that cannot be read, or one
// far too large to be settings (over 1 MiB), counts as empty and is never
// written over: the program says so once on stderr and every write returns
// FALSE until the file is readable again.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = "");
BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

// Real numbers (calibration factors): written with full precision in the C
// locale; nDefault when the entry is missing or not a finite number.
double GetProfileDouble(LPCSTR lpszSection, LPCSTR lpszEntry, double dDefault);
BOOL WriteProfileDouble(LPCSTR lpszSection, LPCSTR lpszEntry, double dValue);

// The file the functions above use (for tests and messages).
CString GetProfilePath();
