// SPDX-License-Identifier: GPL-3.0-or-later
// The template of the intermodulation window ("互调", dialog 141), which
// RegisterProgramResources registers with the program's other dialogs.
#pragma once

#include "platform/wnd/Resources.h"

DialogTemplate ImdWindowTemplate();
