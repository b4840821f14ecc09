// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ThdSweepPoint.h"

#include <algorithm>
#include <cmath>

// Turns the analysis of one sweep step into a point, marking each figure that lies below its noise
// floor. From copies the step and report first, so that a point returned early for overload or a
// missing tone still carries them. The floors and flags follow, and last the status they decide.
bool ThdSweepPoint::HarmonicInBand(int index) const
{
    return index >= 0 && index < report.harmonicsInBand && index < kShownHarmonics;
}

ThdSweepPoint ThdSweepPoint::From(const ThdSweepStep& step, const ToneReport& report)
{
    ThdSweepPoint point;
    point.frequencyHz = step.frequencyHz;
    point.levelDbfs = step.levelDbfs;
    point.report = report;
    if (report.status == ToneStatus::Overload) {
        point.status = ThdPointStatus::Overload;
        return point;
    }
    // The share takes over above 100 Hz: 50 Hz allows 1 Hz either way, 1000 Hz allows 10.
    const bool nearPlayed =
        std::fabs(report.frequencyHz - step.frequencyHz) <= std::max(1.0, kFrequencyShare * step.frequencyHz);
    if (report.status != ToneStatus::Ok || !report.tone || !nearPlayed)
        return point; // NoSignal
    point.thdMeasured = report.harmonicsInBand > 0;
    point.thdFloorDb =
        point.thdMeasured ? report.harmonicFloorDb + 10.0 * std::log10(report.harmonicsInBand) : report.harmonicFloorDb;
    point.thdnFloorDb = -report.snrDb;
    // Written negated so that a NaN figure counts as below the floor.
    point.thdBelowFloor = point.thdMeasured && !(report.thdDb >= point.thdFloorDb);
    point.thdnBelowFloor = !(report.snrDb >= kMinSnrDb);
    for (int h = 0; h < kShownHarmonics; ++h)
        point.harmonicBelowFloor[static_cast<size_t>(h)] =
            point.HarmonicInBand(h) && !(point.HarmonicDb(h) >= report.harmonicFloorDb);
    point.status = point.thdBelowFloor || point.thdnBelowFloor ? ThdPointStatus::BelowFloor : ThdPointStatus::Ok;
    return point;
}
