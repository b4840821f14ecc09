// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator window's settings as the user's profile keeps
// them, section "generator" (the one place that spells its keys): what
// plays on each channel, the right channel's link and phase, the burst, the
// sweep and the unit of the levels. CGeneratorWnd loads them when it opens
// and saves them each time a change is taken.
#pragma once

#include "app/instruments/GeneratorFields.h"
#include "audio/GeneratorSettings.h"

class GeneratorProfile {
  public:
    static constexpr const char* kSection = "generator";

    // What was kept, when the engine takes it at dRate; the defaults (both
    // channels a 1 kHz sine at -20 dBFS) when nothing or nothing good is.
    static GeneratorSettings Load(double dRate);
    static void Save(const GeneratorSettings& s);
    static LevelUnit LoadUnit();
    static void SaveUnit(LevelUnit unit);
};
