// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/NoiseWeighting.h"

#include "analysis/BandWeighting.h"

#include <cmath>
#include <limits>

namespace {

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

// The factor that brings the formula to 0 dB at 1 kHz: its own value there
// (the standard's "+18.2 dB" rounded).
const double kItuNorm = 1.0 / SquaredItu(1000.0);

} // namespace

double NoiseWeighting::PowerGain(Curve curve, double dHz)
{
    const double f = std::fabs(dHz);
    switch (curve) {
    case Curve::A:
        // The one home of the IEC 61672-1 curves, with the octave bands' C.
        return BandWeighting::PowerGain(Weighting::A, f);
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
