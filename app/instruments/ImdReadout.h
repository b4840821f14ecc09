// SPDX-License-Identifier: GPL-3.0-or-later
// The read-out of the intermodulation window ("互调", CImdWnd): IMD in % and
// dB, the orders, each product at its frequency (a product under the floor
// as the bound it lies under), the two tones' levels and the floor.
#pragma once

#include "analysis/Intermodulation.h"
#include "platform/core/CString.h"

class CImdReadout {
  public:
    // "IMD —" for a report that holds no figures.
    static CString Text(const ImdReport& report);
};
