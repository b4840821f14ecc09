// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ResponseReference.h"

#include "platform/core/Profile.h"

#include <charconv>
#include <cmath>

namespace {

// The result lies above -180 and up to 180: 190 becomes -170, and 540, for which remainder gives
// -180, becomes 180.
double Wrap(double dDeg)
{
    dDeg = std::remainder(dDeg, 360.0);
    return dDeg <= -180.0 ? dDeg + 360.0 : dDeg;
}

// Points as "f m p;" triples, each number as short as reads back the same.
std::string FormatPoints(const std::vector<ResponsePoint>& points)
{
    std::string text;
    char buf[64];
    for (const ResponsePoint& p : points) {
        for (double d : {p.frequencyHz, p.magnitudeDb, p.phaseDeg}) {
            // Without a format or precision to_chars writes the shortest text that reads back
            // exactly, with no locale; 64 characters are ample for that.
            const auto r = std::to_chars(buf, buf + sizeof buf, d);
            text.append(buf, r.ptr);
            text += ' ';
        }
        // Turns the space after the third number into the end of the triple, as in "1000 -3.5
        // 90;".
        text.back() = ';';
    }
    return text;
}

// All or nothing: one bad number discards every point, so a damaged entry never yields a partial
// reference.
std::vector<ResponsePoint> ParsePoints(const std::string& text)
{
    std::vector<ResponsePoint> points;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        ResponsePoint pt;
        double* fields[] = {&pt.frequencyHz, &pt.magnitudeDb, &pt.phaseDeg};
        for (double* pField : fields) {
            const auto r = std::from_chars(p, end, *pField);
            // A number that runs up to the end has no separator after it, so the text was cut
            // short; this also keeps the step past the separator within the text.
            if (r.ec != std::errc() || r.ptr == end || !std::isfinite(*pField))
                return {};
            p = r.ptr + 1; // the space or the semicolon
        }
        points.push_back(pt);
    }
    return points;
}

} // namespace

// At 48000 Hz this gives "reference_right_48000" or "reference_48000". Load, Store and Clear all
// build the name here, so changing it orphans the references already stored.
std::string CResponseReference::Entry(int nRate, SweepResponse::Reference reference)
{
    return std::string(reference == SweepResponse::Reference::Right ? "reference_right_" : "reference_") +
           std::to_string(nRate);
}

void CResponseReference::Load(int nRate, SweepResponse::Reference reference)
{
    // Replaces the points held even when nothing readable is found, so a reference of another rate
    // does not linger.
    m_points = ParsePoints(GetProfileString(m_pszSection, Entry(nRate, reference).c_str(), "").Str());
}

void CResponseReference::Store(int nRate, SweepResponse::Reference reference, const std::vector<ResponsePoint>& points)
{
    m_points = points;
    WriteProfileString(m_pszSection, Entry(nRate, reference).c_str(), FormatPoints(m_points).c_str());
}

void CResponseReference::Clear(int nRate, SweepResponse::Reference reference)
{
    m_points.clear();
    if (nRate > 0)
        WriteProfileString(m_pszSection, Entry(nRate, reference).c_str(), "");
}

bool CResponseReference::DivideOut(ResponseResult& rResult) const
{
    if (m_points.empty() || m_points.size() != rResult.points.size())
        return false;
    // Every frequency is checked before anything is changed, which is what leaves rResult whole on
    // failure. The tolerance is relative: 0.001 Hz at 1000 Hz.
    for (size_t i = 0; i < m_points.size(); ++i)
        if (std::fabs(m_points[i].frequencyHz / rResult.points[i].frequencyHz - 1) > 1e-6)
            return false;
    for (size_t i = 0; i < m_points.size(); ++i) {
        // Subtracting dB divides the amplitudes: -3 dB against a reference of -1 leaves -2. The
        // harmonics' figures stay as they are.
        rResult.points[i].magnitudeDb -= m_points[i].magnitudeDb;
        // Wrapped because a difference can leave the range: 170 less -170 is 340, stored as -20.
        rResult.points[i].phaseDeg = Wrap(rResult.points[i].phaseDeg - m_points[i].phaseDeg);
    }
    return true;
}
