// SPDX-License-Identifier: GPL-3.0-or-later
// One step of a distortion sweep as measured: the played frequency and
// level, what ToneAnalyzer found in the step's window, and for each figure
// whether it lies below what the window can measure, so that a read-out or
// a file says "below the floor" in place of a number that is the noise's.
// ThdSweepCapture makes them; ThdSweepResult, the command line and the
// "失真扫描" window read them.
//
// The floors (dB relative to the fundamental):
// - a harmonic: ToneReport::harmonicFloorDb, the noise of its lobe and 3 dB;
// - THD: that floor summed over the harmonics in band (each harmonic's lobe
//   holds its share of noise), harmonicFloorDb + 10 log10(harmonicsInBand);
// - THD+N: the tone less than kMinSnrDb above the noise, where THD+N reads
//   the noise and no longer the circuit.
#pragma once

#include "analysis/ThdSweepPlan.h"
#include "analysis/ToneAnalyzer.h"

#include <array>

enum class ThdPointStatus {
    Ok,         // every main figure (THD, THD+N) measured
    BelowFloor, // THD or THD+N below its floor
    Overload,   // the input reached full scale ("过载"): the sweep stopped here
    NoSignal,   // no tone of the step's frequency came back
};

struct ThdSweepPoint {
    // As the command line's --measure-distortion: a tone less than this far
    // above the noise gives figures of the noise.
    static constexpr double kMinSnrDb = 10;
    // The tone found must lie this close to the one played (a share of it,
    // and at least 1 Hz).
    static constexpr double kFrequencyShare = 0.01;
    static constexpr int kShownHarmonics = 4; // H2..H5

    double frequencyHz = 0; // played
    double levelDbfs = 0;   // played, AES17
    ToneReport report;
    ThdPointStatus status = ThdPointStatus::NoSignal;
    bool thdMeasured = false; // a harmonic lies below half the rate
    bool thdBelowFloor = false;
    bool thdnBelowFloor = false;
    std::array<bool, kShownHarmonics> harmonicBelowFloor{}; // H2..H5
    double thdFloorDb = 0;                                  // dB rel. fundamental, see above
    double thdnFloorDb = 0;                                 // the noise alone, -snrDb

    // The point of a step from the analysis of its window.
    static ThdSweepPoint From(const ThdSweepStep& step, const ToneReport& report);

    // H2..H5 in dB relative to the fundamental (index 0 is H2); NaN above
    // half the rate.
    double HarmonicDb(int index) const { return report.harmonicDb[static_cast<size_t>(index)]; }
    bool HarmonicInBand(int index) const;
};
