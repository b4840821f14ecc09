// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window's exports: the curve as CSV
// ("frequency_hz,ohms,phase_deg"), as .zma rows, or the plot as a PNG, each
// written through WindowExport with its words for a failure, after asking
// for the file (Ask) or to a path given (Write). CImpedanceWnd calls it.
#pragma once

#include "analysis/ThieleSmall.h"
#include "platform/core/WinTypes.h"

#include <vector>

class CWnd;

class CImpedanceExport {
  public:
    enum class Kind { Csv, Zma, Png };

    // Writes the curve (or pView's picture, for Png) to lpszPath; FALSE
    // after saying why in a box (no curve yet, or the file).
    static BOOL Write(Kind kind, const std::vector<ThieleSmall::Point>& curve, CWnd* pView, LPCSTR lpszPath);
    // Asks pParent's user for the file, then writes it.
    static void Ask(Kind kind, const std::vector<ThieleSmall::Point>& curve, CWnd* pView, CWnd* pParent);
};
