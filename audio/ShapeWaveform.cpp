// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ShapeWaveform.h"

#include <cmath>
#include <numbers>

// Describes one period of a shape twice over: the constructor stores the values and slopes at the
// period's ends and the corners between them, and Value computes the plain line directly. The two
// must agree, so a change to a shape's formula needs the matching change in its corners.
ShapeWaveform::ShapeWaveform(GeneratorShape shape, double dDuty, double dEdgeWidth)
    : m_shape(shape), m_dDuty(dDuty), m_dHalfEdge(dEdgeWidth / 2)
{
    switch (shape) {
    case GeneratorShape::Sine:
        m_dStartSlope = m_dEndSlope = 2 * std::numbers::pi;
        break;
    case GeneratorShape::Square:
        m_dStart = 1;
        m_dEnd = -1;
        m_corners[0] = {dDuty, -2, 0};
        m_nCorners = 1;
        break;
    case GeneratorShape::Sawtooth:
        m_dStartSlope = m_dEndSlope = 2;
        m_corners[0] = {0.5, -2, 0};
        m_nCorners = 1;
        break;
    case GeneratorShape::Triangle:
        m_dStartSlope = m_dEndSlope = 4;
        m_corners[0] = {0.25, 0, -8};
        m_corners[1] = {0.75, 0, 8};
        m_nCorners = 2;
        break;
    case GeneratorShape::Pulse: {
        // Each edge is centred on its switching phase, so the rising one wraps around phase 0. A
        // width of 0.05 at duty 0.5 gives a = 0.025, slope 40 and corners at 0.025, 0.475, 0.525
        // and 0.975. The width must be above 0, and below both dDuty and 1 - dDuty to keep them
        // ascending.
        const double a = m_dHalfEdge, rise = 1 / a;
        m_dStartSlope = m_dEndSlope = rise;
        m_corners[0] = {a, 0, -rise};
        m_corners[1] = {dDuty - a, 0, -rise};
        m_corners[2] = {dDuty + a, 0, rise};
        m_corners[3] = {1 - a, 0, rise};
        m_nCorners = 4;
        break;
    }
    default:
        m_shape = GeneratorShape::Silence;
        break;
    }
}

double ShapeWaveform::Value(double p) const
{
    switch (m_shape) {
    case GeneratorShape::Sine:
        return std::sin(2 * std::numbers::pi * p);
    case GeneratorShape::Square:
        return p < m_dDuty ? 1.0 : -1.0;
    case GeneratorShape::Sawtooth:
        return p < 0.5 ? 2 * p : 2 * p - 2;
    case GeneratorShape::Triangle:
        return p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
    case GeneratorShape::Pulse: {
        const double a = m_dHalfEdge;
        if (p < a)
            return p / a;
        if (p < m_dDuty - a)
            return 1.0;
        if (p < m_dDuty + a)
            return 1.0 - (p - (m_dDuty - a)) / a;
        if (p < 1 - a)
            return -1.0;
        return -1.0 + (p - (1 - a)) / a;
    }
    default:
        return 0.0;
    }
}
