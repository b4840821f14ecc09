// SPDX-License-Identifier: GPL-3.0-or-later
// A device's impedance from the divider of a reference resistor: the left
// output drives the resistor in series with the device, the left input reads
// the output's side of the resistor and the right input reads across the
// device. With h the device's voltage over the source's at a frequency, the
// current is (1 - h) / R of the source's voltage, and so
//   Z = R h / (1 - h).
// Two calibrations take out what is not the device's: the two inputs joined
// (their own gain and phase against each other, divided out of h), and the
// device shorted (the leads' and contacts' impedance, taken off Z). Plain
// arithmetic; the impedance window and `soundlab --measure-impedance` call
// it on the response of the device's channel against the source's
// (SweepResponse with the other channel as the reference), and write the
// curve as CSV and as the .zma text that speaker design tools read.
//
// Accuracy (held by tests/analysis through SweepResponse, a 2 s sweep at
// 48000 Hz and the divider of a loudspeaker's electrical model applied to
// the right input exactly, in the frequency domain): |Z| within 1 % and its
// phase within 1 degree from 10 Hz to 20 kHz, for a woofer of 3 to 45 ohms
// behind references of 10, 47 and 100 ohms, in float samples (the input's
// own noise comes on top); the inputs' mismatch of a few per cent and a
// fraction of a sample, and leads of a fraction of an ohm, taken out by the
// calibrations to the same accuracy; fs, Re and the Qs fitted to such a
// curve (ThieleSmall) within 0.5 %, 1 % and 2 %. Where the device
// is far smaller or larger than the reference (h within 1e-4 of 0 or of 1),
// a point reads with the input's noise magnified, and is marked.
#pragma once

#include "analysis/SweepResponse.h"
#include "analysis/ThieleSmall.h"

#include <complex>
#include <string>
#include <vector>

class ImpedanceCurve {
  public:
    using Point = ThieleSmall::Point;

    // The calibrations, each empty when not made.
    struct Corrections {
        // The right input against the left with both joined to the source:
        // the inputs' own ratio, divided out.
        std::vector<ResponsePoint> joined;
        // The device shorted: the leads' impedance, taken off.
        std::vector<Point> leads;
    };

    // Where the ratio h leaves the device's impedance poorly determined.
    static constexpr double kMinRatioDistance = 1e-4;

    // Z from the device's voltage over the source's.
    static std::complex<double> FromRatio(std::complex<double> h, double referenceOhms);

    // The curve at the response's frequencies; ill marks (when given) the
    // points that kMinRatioDistance warns about.
    static std::vector<Point> FromResponse(const std::vector<ResponsePoint>& response, double referenceOhms,
                                           const Corrections& corrections, std::vector<bool>* pIll = nullptr);

    // The ratio a response point stands for (magnitude in dB, phase in
    // degrees).
    static std::complex<double> Ratio(const ResponsePoint& point);

    // "frequency_hz,ohms,phase_deg" and one row a point.
    static std::string Csv(const std::vector<Point>& curve);
    // The .zma text: one row a point of frequency in Hz, ohms and degrees,
    // separated by spaces, without a header.
    static std::string Zma(const std::vector<Point>& curve);
};
