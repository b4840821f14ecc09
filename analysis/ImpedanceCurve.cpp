// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ImpedanceCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns a measured response into impedance points and prints them. FromResponse takes each point
// through Ratio, the joined correction, FromRatio and the leads correction, in that order; Csv and
// Zma both format the result through Rows.
constexpr double kPi = 3.14159265358979323846;

// The joined inputs' ratio at hz: magnitude and unwrapped phase interpolated
// on a log frequency axis, the ends held beyond.
std::complex<double> JoinedAt(const std::vector<ResponsePoint>& joined, double hz)
{
    // The binary search needs joined sorted by rising frequency, and back() needs it not empty,
    // which FromResponse checks before calling.
    const auto it = std::lower_bound(joined.begin(), joined.end(), hz,
                                     [](const ResponsePoint& p, double f) { return p.frequencyHz < f; });
    if (it == joined.begin())
        return ImpedanceCurve::Ratio(*it);
    if (it == joined.end())
        return ImpedanceCurve::Ratio(joined.back());
    const ResponsePoint& a = *(it - 1);
    const ResponsePoint& b = *it;
    // Here a lies strictly below hz and b at or above it, so the divisor is not zero. For 200 Hz
    // between 100 and 400 Hz, t is 0.5.
    const double t = std::log(hz / a.frequencyHz) / std::log(b.frequencyHz / a.frequencyHz);
    const double db = a.magnitudeDb + t * (b.magnitudeDb - a.magnitudeDb);
    // Takes the short way round the circle: from 170 to -170 degrees the difference of -340
    // becomes 20, so halfway reads 180 and not 0.
    const double turn = std::remainder(b.phaseDeg - a.phaseDeg, 360.0);
    return std::polar(std::pow(10.0, db / 20.0), (a.phaseDeg + t * turn) * kPi / 180.0);
}

std::string Rows(const std::vector<ImpedanceCurve::Point>& curve, const char* format)
{
    std::string text;
    char row[96];
    for (const ImpedanceCurve::Point& p : curve) {
        std::snprintf(row, sizeof row, format, p.hz, std::abs(p.ohms), std::arg(p.ohms) * 180.0 / kPi);
        text += row;
    }
    return text;
}

} // namespace

std::complex<double> ImpedanceCurve::FromRatio(std::complex<double> h, double referenceOhms)
{
    // With 100 ohms and h = 0.2 this gives 20 / 0.8 = 25 ohms. The divisor vanishes as h nears 1.
    return referenceOhms * h / (1.0 - h);
}

std::complex<double> ImpedanceCurve::Ratio(const ResponsePoint& point)
{
    return std::polar(std::pow(10.0, point.magnitudeDb / 20.0), point.phaseDeg * kPi / 180.0);
}

std::vector<ImpedanceCurve::Point> ImpedanceCurve::FromResponse(const std::vector<ResponsePoint>& response,
                                                                double referenceOhms, const Corrections& corrections,
                                                                std::vector<bool>* pIll)
{
    std::vector<Point> curve;
    curve.reserve(response.size());
    if (pIll != nullptr)
        pIll->clear();
    for (const ResponsePoint& r : response) {
        std::complex<double> h = Ratio(r);
        // This has to come before FromRatio, which is not linear in h; the leads are in series
        // with the device, so they are subtracted from the finished impedance.
        if (!corrections.joined.empty())
            h /= JoinedAt(corrections.joined, r.frequencyHz);
        std::complex<double> z = FromRatio(h, referenceOhms);
        if (!corrections.leads.empty())
            z -= ThieleSmall::At(corrections.leads, r.frequencyHz);
        curve.push_back({r.frequencyHz, z});
        // Tests h after the joined correction, the value Z was computed from. One flag is pushed
        // for each point, keeping pIll parallel to the curve.
        if (pIll != nullptr)
            pIll->push_back(std::abs(h) < kMinRatioDistance || std::abs(1.0 - h) < kMinRatioDistance);
    }
    return curve;
}

std::string ImpedanceCurve::Csv(const std::vector<Point>& curve)
{
    return "frequency_hz,ohms,phase_deg\n" + Rows(curve, "%.3f,%.5f,%.3f\n");
}

std::string ImpedanceCurve::Zma(const std::vector<Point>& curve)
{
    return Rows(curve, "%.3f %.5f %.3f\n");
}
