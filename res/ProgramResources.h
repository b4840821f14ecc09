// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources: dialogs 100 (About box), 102 (main dialog) and 130
// (control panel) as templates, the string table, icon 128 and toolbar
// bitmap 129. main() registers them before the application starts; the tests
// do the same before they make the program's windows.
#pragma once

void RegisterProgramResources();
