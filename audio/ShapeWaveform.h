// SPDX-License-Identifier: GPL-3.0-or-later
// One period of a periodic shape of the function generator as straight
// lines and corners at unit level: the plain value at a phase, and where in
// the period the value or the slope jumps and by how much. ChannelOscillator
// draws the plain line from it and band-limits the jumps (BandLimitedStep);
// the sine is the one curved shape and has no jumps of its own. Made on the
// user-interface thread with the settings, read on the audio thread.
#pragma once

#include "audio/GeneratorSettings.h"

#include <array>

class ShapeWaveform {
  public:
    // A jump inside the period (0 < phase < 1).
    struct Corner {
        double phase = 0; // fraction of the period
        double step = 0;  // in value
        double slope = 0; // in value a period
    };

    ShapeWaveform() = default;
    // For a periodic shape (Sine to Pulse); the others draw nothing.
    ShapeWaveform(GeneratorShape shape, double dDuty, double dEdgeWidth);

    // The plain value at 0 <= phase < 1; from a corner's phase on the value
    // is the one after its jump.
    double Value(double phase) const;
    // The value and slope (a period) just after phase 0 and just before 1:
    // a jump at phase 0 is their difference, and what a burst switches.
    double StartValue() const { return m_dStart; }
    double StartSlope() const { return m_dStartSlope; }
    double EndValue() const { return m_dEnd; }
    double EndSlope() const { return m_dEndSlope; }
    int CornerCount() const { return m_nCorners; }
    const Corner& CornerAt(int i) const { return m_corners[static_cast<size_t>(i)]; }
    bool IsSine() const { return m_shape == GeneratorShape::Sine; }

  private:
    GeneratorShape m_shape = GeneratorShape::Silence;
    double m_dDuty = 0.5;
    double m_dHalfEdge = 0.025; // pulse: half an edge's width, fraction of the period
    double m_dStart = 0, m_dStartSlope = 0, m_dEnd = 0, m_dEndSlope = 0;
    std::array<Corner, 4> m_corners{};
    int m_nCorners = 0;
};
