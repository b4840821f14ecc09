// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator window's words for what plays (CGeneratorWnd): the
// shapes' names in the order its lists offer them, and the short read-out
// of both channels ("左：正弦 1000.00 Hz -20.0 dBFS；右：…"), with the
// right channel's phase, the burst and the sweep when they are on. The
// figures are the settings' own, to the fields' resolution
// (GeneratorFields), not a measurement.
#pragma once

#include "app/instruments/GeneratorFields.h"
#include "audio/GeneratorSettings.h"

#include <span>
#include <string>

class GeneratorReadout {
  public:
    // Every shape the engine plays, in the lists' order.
    static std::span<const GeneratorShape> Shapes();
    static const char* ShapeName(GeneratorShape shape);
    // The list position of a shape; 0 (sine) for none.
    static int ShapeIndex(GeneratorShape shape);

    static std::string Text(const GeneratorSettings& s, const GeneratorFields::Context& c);
};
