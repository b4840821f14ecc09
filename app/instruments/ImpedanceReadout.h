// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window's texts: the loudspeaker's parameters beside the
// plot (ThieleSmall's figures to three significant digits, as the command
// line prints them), ThieleSmall's reason when a curve or a pair gives
// none, and which calibrations are kept for a rate. CImpedanceWnd calls it;
// plain text, so that the tests read what the window says.
#pragma once

#include "analysis/ImpedanceCurve.h"
#include "analysis/SweepResponse.h"
#include "analysis/ThieleSmall.h"
#include "platform/core/CString.h"

class CImpedanceReadout {
  public:
    // Why a sweep's analysis gives no curve (which input to look at);
    // empty when it gives one.
    static CString SweepProblem(const ResponseResult& result);
    // Why a curve (or a pair of curves) gives no parameters.
    static CString ProblemText(ThieleSmall::Problem problem);
    // The electrical parameters one a line, or why there are none.
    static CString Electrical(const ThieleSmall::Electrical& e);
    // The mechanical ones one a line, or why there are none.
    static CString Mechanical(const ThieleSmall::Mechanical& m);
    // "两输入并联：已做  器件短路：未做（48000 Hz）".
    static CString Calibrations(const ImpedanceCurve::Corrections& c, int nRate);
};
