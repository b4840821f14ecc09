// SPDX-License-Identifier: GPL-3.0-or-later
// Where the impedance measurement's two calibrations are kept: the user's
// settings, section "impedance", one pair of entries per sample rate:
// "joined_<rate>" (the right input against the left with both joined to the
// source: frequency, dB and degrees a point) and "leads_<rate>" (the
// impedance read with the device shorted: frequency, real and imaginary
// ohms a point), points separated by ';'. The impedance window and
// `soundlab --measure-impedance --calibrate` write them; both read them.
// The one place that spells these keys.
#pragma once

#include "analysis/ImpedanceCurve.h"

#include <vector>

class ImpedanceStore {
  public:
    // What is kept for a rate; a missing or damaged entry reads as none
    // (empty), never as part of one.
    static ImpedanceCurve::Corrections Read(unsigned nRate);
    // False when the settings could not be written.
    static bool WriteJoined(unsigned nRate, const std::vector<ResponsePoint>& joined);
    static bool WriteLeads(unsigned nRate, const std::vector<ImpedanceCurve::Point>& leads);
    // Forgets both calibrations of the rate.
    static bool Clear(unsigned nRate);
};
