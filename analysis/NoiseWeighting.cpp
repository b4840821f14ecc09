// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/NoiseWeighting.h"

#include <cmath>
#include <limits>

namespace {

// IEC 61672-1: the poles of the A-weighting in Hz, and A1000, the gain of
// the bare formula at 1 kHz that the standard takes off to read 0 dB there.
constexpr double kA1 = 20.598997;
constexpr double kA2 = 107.65265;
constexpr double kA3 = 737.86223;
constexpr double kA4 = 12194.217;
constexpr double kA1000Db = -2.000;

// |R_A(f)|^2 of the standard's formula
//   R_A(f) = f4^2 f^4 / ((f^2 + f1^2) sqrt((f^2 + f2^2)(f^2 + f3^2)) (f^2 + f4^2)).
double SquaredA(double f)
{
    const double f2 = f * f;
    const double d1 = f2 + kA1 * kA1, d4 = f2 + kA4 * kA4;
    const double dNumerator = kA4 * kA4 * f2 * f2;
    return dNumerator * dNumerator / (d1 * d1 * (f2 + kA2 * kA2) * (f2 + kA3 * kA3) * d4 * d4);
}

// |R_ITU(f)|^2 of ITU-R BS.468-4:
//   h1 = -4.737338981378384e-24 f^6 + 2.043828333606125e-15 f^4 - 1.363894795463638e-7 f^2 + 1
//   h2 = 1.306612257412824e-19 f^5 - 2.118150887518656e-11 f^3 + 5.559488023498642e-4 f
//   R_ITU = 1.246332637532143e-4 f / sqrt(h1^2 + h2^2)
double SquaredItu(double f)
{
    const double f2 = f * f;
    const double h1 = ((-4.737338981378384e-24 * f2 + 2.043828333606125e-15) * f2 - 1.363894795463638e-7) * f2 + 1.0;
    const double h2 = ((1.306612257412824e-19 * f2 - 2.118150887518656e-11) * f2 + 5.559488023498642e-4) * f;
    const double r = 1.246332637532143e-4 * f;
    return r * r / (h1 * h1 + h2 * h2);
}

// The factors that bring each formula to its standard's 0 dB at 1 kHz:
// A1000 as the standard states it for A, the formula's own value at 1 kHz
// for ITU-R 468 (the standard's "+18.2 dB" rounded).
const double kANorm = std::pow(10.0, -kA1000Db / 10.0);
const double kItuNorm = 1.0 / SquaredItu(1000.0);

} // namespace

double NoiseWeighting::PowerGain(Curve curve, double dHz)
{
    const double f = std::fabs(dHz);
    switch (curve) {
    case Curve::A:
        return SquaredA(f) * kANorm;
    case Curve::Itu468:
        return SquaredItu(f) * kItuNorm;
    case Curve::Flat:
        break;
    }
    return 1.0;
}

double NoiseWeighting::GainDb(Curve curve, double dHz)
{
    const double g = PowerGain(curve, dHz);
    return g > 0 ? 10.0 * std::log10(g) : -std::numeric_limits<double>::infinity();
}
