// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/BandWeighting.h"

#include <cmath>
#include <limits>

namespace {

// Squared pole frequencies, in Hz squared, so the responses below work on squared frequency
// without taking roots.
struct Poles {
    double f1sq, f2sq, f3sq, f4sq;
};

// IEC 61672-1's derivation of the poles from the curves' defining
// frequencies, kept exact rather than rounded to the printed 20.60 Hz,
// 107.7 Hz, 737.9 Hz and 12194 Hz.
Poles MakePoles()
{
    const double fr = 1000.0;
    const double fL = std::pow(10.0, 1.5);
    const double fH = std::pow(10.0, 3.9);
    const double d = std::sqrt(0.5);
    const double b = (fr * fr + fL * fL * fH * fH / (fr * fr) - d * (fL * fL + fH * fH)) / (1.0 - d);
    const double c = fL * fL * fH * fH;
    // The squares of f1 and f4 are the two solutions of x^2 + b x + c = 0; b is negative here, so
    // adding the root gives the larger one, f4 squared.
    const double root = std::sqrt(b * b - 4.0 * c);
    const double fA = std::pow(10.0, 2.45);
    const double f2 = (3.0 - std::sqrt(5.0)) / 2.0 * fA;
    const double f3 = (3.0 + std::sqrt(5.0)) / 2.0 * fA;
    return {(-b - root) / 2.0, f2 * f2, f3 * f3, (-b + root) / 2.0};
}

const Poles& ThePoles()
{
    static const Poles poles = MakePoles();
    return poles;
}

// The power response before normalisation, |H(f)|^2.
double RawC(double fsq)
{
    const Poles& p = ThePoles();
    const double h = p.f4sq * fsq / ((fsq + p.f1sq) * (fsq + p.f4sq));
    return h * h;
}

double RawA(double fsq)
{
    const Poles& p = ThePoles();
    // RawC is already a power, so the two extra poles enter as a power factor and the result is
    // not squared again.
    const double h = RawC(fsq) * fsq * fsq / ((fsq + p.f2sq) * (fsq + p.f3sq));
    return h;
}

} // namespace

double BandWeighting::PowerGain(Weighting w, double dHz)
{
    if (!std::isfinite(dHz) || dHz < 0)
        return std::numeric_limits<double>::quiet_NaN();
    const double fsq = dHz * dHz;
    switch (w) {
    case Weighting::Z:
        return 1.0;
    case Weighting::C: {
        // The argument is frequency squared, so 1e6 stands for 1000 Hz; dividing by the response
        // there makes the gain 1 at 1 kHz.
        static const double norm = RawC(1e6);
        return RawC(fsq) / norm;
    }
    case Weighting::A: {
        static const double norm = RawA(1e6);
        return RawA(fsq) / norm;
    }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double BandWeighting::Db(Weighting w, double dHz)
{
    const double g = PowerGain(w, dHz);
    // NaN would fail the g > 0 test below and come out as -inf, so it is returned first.
    if (std::isnan(g))
        return g;
    return g > 0 ? 10.0 * std::log10(g) : -std::numeric_limits<double>::infinity();
}
