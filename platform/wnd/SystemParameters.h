// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop offers windows: SystemParametersInfo with SPI_GETWORKAREA,
// the primary screen's area left free by panels and docks, in the screen
// coordinates of top-level windows' rectangles. Windows that place
// themselves (the measurement page's tool windows) keep inside it.
#pragma once

#include "platform/wnd/WindowTypes.h"

constexpr UINT SPI_GETWORKAREA = 0x0030;

// SPI_GETWORKAREA fills the RECT that pvParam points at. Without a screen
// (no Qt application) it gives 1024 by 768 pixels from the origin. FALSE for
// any other action or a null pointer.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
