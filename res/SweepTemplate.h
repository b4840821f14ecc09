// SPDX-License-Identifier: GPL-3.0-or-later
// The template of the distortion sweeps' window ("失真扫描", IDD_SWEEP), which
// RegisterProgramResources registers beside the others.
#pragma once

#include "platform/wnd/Resources.h"

DialogTemplate SweepWindow();
