// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units, the measure dialog templates are laid out in: x × (average
// character width) / 4 and y × (character height) / 8 pixels, rounded, with
// the average width of the template font's "A…Za…z" over 52, rounded to the
// nearest pixel, and the height of its text cell, as the original platform
// works them out. CDialog converts its template with them
// (GetDialogBaseUnits, MapDialogRect).
#pragma once

#include "platform/core/WinTypes.h"

namespace DialogUnits {

// The pixel size of a dialog unit's base for a font: average character width
// and character height (for the 4 and 8 of ToPixels).
SIZE BaseUnits(LPCSTR lpszFontName, int nPointSize);
// Converts a rectangle from dialog units to pixels with these base units.
void ToPixels(LPRECT lpRect, SIZE baseUnits);

} // namespace DialogUnits
