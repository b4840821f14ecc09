// SPDX-License-Identifier: GPL-3.0-or-later
// The template of the impedance window ("阻抗", dialog 145), which
// RegisterProgramResources registers with the program's other dialogs.
#pragma once

#include "platform/wnd/Resources.h"

DialogTemplate ImpedanceWindowTemplate();
