// SPDX-License-Identifier: GPL-3.0-or-later
// The template of the function generator's window ("信号发生器", dialog
// 143), which RegisterProgramResources registers with the program's other
// dialogs.
#pragma once

#include "platform/wnd/Resources.h"

DialogTemplate GeneratorWindowTemplate();
