// SPDX-License-Identifier: GPL-3.0-or-later
// A distortion sweep's points in the order played, and what is read from
// them as a whole: the level where THD+N crosses 1 % ("1% THD+N 电平"), the
// power that level drives into a load, and the CSV rows that the command line
// writes and the "失真扫描" window exports alike.
//
// The 1 % point: the highest-level pair of neighbouring measured steps with
// THD+N below 1 % on the lower and at or above it on the upper, THD+N in dB
// interpolated linearly against the level in dB between them. Its accuracy is
// that of the two steps' THD+N (ToneAnalyzer) and of the straight line between
// them: within 0.2 dB for a soft clipper at 1 dB steps.
//
// The CSV: a header line, then one row a step, the played frequency_hz (or
// level_dbfs) first, then thd_percent, thd_db, thdn_db, h2_db .. h5_db and
// status (ok, below_floor, overload, no_signal). A figure below its floor is
// written as the floor with a leading "<" ("<-112.35"); a figure that does
// not exist (a harmonic above half the rate, THD without one in band, any
// figure of an overloaded or silent step) is an empty field.
#pragma once

#include "analysis/ThdSweepPlan.h"
#include "analysis/ThdSweepPoint.h"

#include <optional>
#include <string>
#include <vector>

struct ThdSweepResult {
    static constexpr double kOnePercentDb = -40; // THD+N of 1 %

    ThdSweepPlan::Kind kind = ThdSweepPlan::Kind::Frequency;
    std::vector<ThdSweepPoint> points;

    // Whether the last point overloaded the input, which ended the sweep.
    bool Overloaded() const;
    // The played level (dBFS) where THD+N rises through 1 %, of a level
    // sweep; nullopt when no pair of steps crosses it.
    std::optional<double> OnePercentLevelDbfs() const;
    // Watts into loadOhms of a level (dBFS) with the output's calibration
    // (volts RMS of a full-scale sine).
    static double Watts(double levelDbfs, double outputVrmsAtFullScale, double loadOhms);

    std::string Csv() const;
    // The row of one point, without the line's end.
    static std::string CsvRow(ThdSweepPlan::Kind kind, const ThdSweepPoint& point);
    static std::string CsvHeader(ThdSweepPlan::Kind kind);
};
