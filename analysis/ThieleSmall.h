// SPDX-License-Identifier: GPL-3.0-or-later
// A loudspeaker's small-signal parameters from its measured impedance: the
// electrical model
//   Z(f) = Re + j w Le + Res / (1 + j Qms (f / fs - fs / f))
// (the voice coil's resistance and inductance in series with the motional
// part, a parallel R, L, C that resonates at fs) fitted to the curve, and
// from it Qes, Qts and the inductance at 1 kHz; optionally the voice coil as
// an L2/R2 model (Le in series with L2 parallel to R2), and the mechanical
// parameters from a second curve with a known added mass or in a known closed
// box. Plain arithmetic on complex impedances; the impedance window and
// `soundlab --measure-impedance` call it.
//
// How: the classic estimates first (fs at the curve's peak, Re from the
// real part at the low end, Qms from the two frequencies where |Z| is the
// geometric mean of Re and the peak), then a Levenberg-Marquardt fit of Re,
// Res, fs, Qms and Le to the complex curve up to kMotionalBand times fs,
// each point weighted by 1 / |Z|, so that the resonance, where |Z| is large,
// does not outweigh the rest; the voice coil's curve above is fitted apart
// (L2/R2) and read at 1 kHz.
//
// Accuracy (held by tests/analysis against the model's own curve, 10 Hz to
// 20 kHz at 1/24 octave, with 0.2 % of noise in magnitude and 0.002 rad in
// phase on every point, a lossy voice coil included): fs within 0.1 %, Re
// within 0.2 %, Qms, Qes and Qts within 0.5 %, Le at 1 kHz within 1 %; the
// added mass's and the closed box's Mms, Cms, BL and Vas within 2 %. A curve
// without a resonance in it (no peak at least 1.5 times the low end's real
// part, or fewer than three points inside the resonance's width) gives no
// parameters and says why (Problem).
#pragma once

#include <array>
#include <complex>
#include <vector>

class ThieleSmall {
  public:
    struct Point {
        double hz = 0;
        std::complex<double> ohms; // the impedance, magnitude and phase
    };

    // Why a curve or a pair of them gives no parameters; the callers word it.
    enum class Problem {
        None,
        TooFewPoints,    // fewer than 8 points
        NoResonance,     // no peak 1.5 times the low end's resistance below 1 kHz
        TooFewInPeak,    // the peak is there but fewer than three points lie within its width
        CurveMissing,    // one of two curves has no parameters
        NotPositive,     // an added mass, a volume or an area that is not above zero
        TooLittleChange, // the mass or the box moves fs by less than 5 %
    };

    // The electrical parameters of one curve.
    struct Electrical {
        bool valid = false;
        Problem problem = Problem::None; // when not valid
        double re = 0;                   // voice coil's resistance, ohms
        double fs = 0;                   // resonance, Hz
        double res = 0;                  // motional resistance at fs, ohms (the peak is Re + Res)
        double qms = 0;
        double qes = 0;
        double qts = 0;
        double le = 0;       // the coil as one inductance near the resonance, henries
        double le1k = 0;     // what the curve's inductive part reads at 1 kHz, henries
        double rmsError = 0; // of the fit, relative to |Z|
        // The L2/R2 model of the voice coil (Le2 in series with L2 parallel
        // to R2), fitted above 3 fs with the rest held, or, for a lossy coil
        // (one this model follows near the resonance at least twice as
        // closely as one inductance), together with the rest; Model() takes
        // it in place of le wherever l2 > 0. Zero when the curve does not
        // reach 3 fs.
        double le2 = 0, l2 = 0, r2 = 0;
    };

    // The mechanical parameters, from a second curve of the same driver.
    struct Mechanical {
        bool valid = false;
        Problem problem = Problem::None;
        double mms = 0; // moving mass, kg
        double cms = 0; // compliance, m/N
        double bl = 0;  // force factor, T m
        double vas = 0; // equivalent volume, m^3
    };

    // A curve's value between its points (points sorted by frequency;
    // linear in log frequency, the ends held beyond).
    static std::complex<double> At(const std::vector<Point>& curve, double hz);

    // The impedance of the model at f (le2, l2 and r2 taken when l2 > 0).
    static std::complex<double> Model(const Electrical& e, double hz);

    // Fits the electrical parameters to points sorted by frequency.
    static Electrical Fit(const std::vector<Point>& curve);

    // Added-mass method: the same driver measured again with addedKg on the
    // cone; sdM2: the cone's area. Needs the mass to lower fs by 5 % or more.
    static Mechanical AddedMass(const Electrical& free, const Electrical& loaded, double addedKg, double sdM2);
    // Closed-box method: the driver measured again in a sealed box of vbM3.
    static Mechanical ClosedBox(const Electrical& free, const Electrical& boxed, double vbM3, double sdM2);

    // Air at 20 degrees C: density (kg/m^3) and the speed of sound (m/s).
    static constexpr double kRho = 1.204;
    static constexpr double kSoundSpeed = 343.2;
    // The motional part is fitted up to this many times fs.
    static constexpr double kMotionalBand = 8;

  private:
    static Problem Estimate(const std::vector<Point>& curve, std::array<double, 5>& p);
};
