// SPDX-License-Identifier: GPL-3.0-or-later
// The template of the measurement microphone's dialog ("麦克风", dialog 144)
// that the spectrum window opens, which RegisterProgramResources registers
// with the program's other dialogs.
#pragma once

#include "platform/wnd/Resources.h"

DialogTemplate MicrophoneDialogTemplate();
