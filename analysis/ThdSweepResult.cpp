// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ThdSweepResult.h"

#include <cmath>
#include <cstdio>

namespace {

// Text longer than 47 characters is cut, since snprintf never writes past the buffer and still
// ends the string.
std::string Fixed(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A figure, "<floor" below its floor, or nothing when it does not exist.
std::string Figure(bool exists, bool belowFloor, double value, double floor, int decimals = 2)
{
    if (!exists)
        return "";
    // Tested before the value, so a figure below its floor prints the bound even when the value
    // itself is NaN.
    if (belowFloor)
        return std::isfinite(floor) ? "<" + Fixed(floor, decimals) : "";
    return std::isfinite(value) ? Fixed(value, decimals) : "";
}

const char* StatusName(ThdPointStatus status)
{
    switch (status) {
    case ThdPointStatus::Ok:
        return "ok";
    case ThdPointStatus::BelowFloor:
        return "below_floor";
    case ThdPointStatus::Overload:
        return "overload";
    case ThdPointStatus::NoSignal:
        // Leaves the switch for the return below, which also catches a value outside the enum.
        break;
    }
    return "no_signal";
}

// Points below the floor count too: their THD+N is still a number to interpolate from, unlike that
// of an overloaded or silent step.
bool Measured(const ThdSweepPoint& p)
{
    return (p.status == ThdPointStatus::Ok || p.status == ThdPointStatus::BelowFloor) && std::isfinite(p.report.thdnDb);
}

} // namespace

bool ThdSweepResult::Overloaded() const
{
    return !points.empty() && points.back().status == ThdPointStatus::Overload;
}

std::optional<double> ThdSweepResult::OnePercentLevelDbfs() const
{
    if (kind != ThdSweepPlan::Kind::Level)
        return std::nullopt;
    // Runs from the loudest pair down, so the first crossing found is the highest. With no points
    // or one the body never runs.
    for (size_t k = points.size(); k-- > 1;) {
        const ThdSweepPoint& below = points[k - 1];
        const ThdSweepPoint& above = points[k];
        if (!Measured(below) || !Measured(above))
            continue;
        const double b = below.report.thdnDb, a = above.report.thdnDb;
        // The two comparisons make a greater than b, so the division is never by zero. With -46 dB
        // at -10 dBFS and -36 dB at -9 dBFS the share is 6 / 10, giving -9.4 dBFS.
        if (b < kOnePercentDb && a >= kOnePercentDb)
            return below.levelDbfs + (kOnePercentDb - b) / (a - b) * (above.levelDbfs - below.levelDbfs);
    }
    return std::nullopt;
}

double ThdSweepResult::Watts(double levelDbfs, double outputVrmsAtFullScale, double loadOhms)
{
    // With 10 V at full scale, -20 dBFS is 1 V, which into 8 ohms gives 0.125 W.
    const double volts = outputVrmsAtFullScale * std::pow(10.0, levelDbfs / 20.0);
    return volts * volts / loadOhms;
}

std::string ThdSweepResult::CsvHeader(ThdSweepPlan::Kind kind)
{
    return std::string(kind == ThdSweepPlan::Kind::Level ? "level_dbfs" : "frequency_hz") +
           ",thd_percent,thd_db,thdn_db,h2_db,h3_db,h4_db,h5_db,status";
}

// The fields must keep the order and number of the names in CsvHeader, which lists h2 to h5 by
// hand.
std::string ThdSweepResult::CsvRow(ThdSweepPlan::Kind kind, const ThdSweepPoint& p)
{
    std::string row = kind == ThdSweepPlan::Kind::Level ? Fixed(p.levelDbfs, 2) : Fixed(p.frequencyHz, 2);
    const bool measured = p.status == ThdPointStatus::Ok || p.status == ThdPointStatus::BelowFloor;
    const bool thd = measured && p.thdMeasured;
    // The dB floor as an amplitude ratio in percent: -80 dB becomes 0.01.
    const double floorPercent = 100.0 * std::pow(10.0, p.thdFloorDb / 20.0);
    row += "," + Figure(thd, p.thdBelowFloor, p.report.thdPercent, floorPercent, 5);
    row += "," + Figure(thd, p.thdBelowFloor, p.report.thdDb, p.thdFloorDb);
    // The reading serves as its own bound here, since below the floor it is mostly noise.
    row += "," + Figure(measured, p.thdnBelowFloor, p.report.thdnDb, p.report.thdnDb);
    for (int h = 0; h < ThdSweepPoint::kShownHarmonics; ++h)
        row += "," + Figure(measured && p.HarmonicInBand(h), p.harmonicBelowFloor[static_cast<size_t>(h)],
                            p.HarmonicDb(h), p.report.harmonicFloorDb);
    return row + "," + StatusName(p.status);
}

std::string ThdSweepResult::Csv() const
{
    std::string text = CsvHeader(kind) + "\n";
    for (const ThdSweepPoint& p : points)
        text += CsvRow(kind, p) + "\n";
    return text;
}
