// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/ImpedanceStore.h"

#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Stores two lists of points per sample rate as text and reads them back as the same doubles. Join
// and Split are the two directions of one format, so a change to either needs the other. The
// writers do not check the points, but Split takes an entry whole or not at all: frequencies must
// be above zero and rising for a list to be read again.
const char kSection[] = "impedance";

std::string Entry(const char* what, unsigned nRate)
{
    return std::string(what) + "_" + std::to_string(nRate);
}

// The shortest text that reads back as the same double, whatever the locale.
void AppendExact(std::string& text, double d)
{
    char one[32];
    const auto result = std::to_chars(one, one + sizeof one, d);
    text.append(one, result.ptr);
}

// The points {20, 1.5, -3} and {40, 2, 5} become "20,1.5,-3;40,2,5".
std::string Join(const std::vector<std::array<double, 3>>& points)
{
    std::string text;
    for (const auto& p : points) {
        if (!text.empty())
            text += ';';
        for (int k = 0; k < 3; ++k) {
            if (k > 0)
                text += ',';
            AppendExact(text, p[k]);
        }
    }
    return text;
}

// The points of an entry; empty when any of it is damaged (three numbers a
// point, frequencies above zero and rising).
std::vector<std::array<double, 3>> Split(const CString& value)
{
    std::vector<std::array<double, 3>> points;
    const std::string_view text = value.GetString();
    size_t at = 0;
    while (at < text.size()) {
        // The last point has no ';' after it, so find gives npos and min turns that into the end
        // of the text. In "20,1.5,-3;40,2,5" end is 9, then 16.
        const size_t end = std::min(text.find(';', at), text.size());
        const std::string_view point = text.substr(at, end - at);
        std::array<double, 3> p{};
        size_t from = 0;
        for (int k = 0; k < 3; ++k) {
            // The third number takes the rest of the point; a missing comma before it refuses the
            // whole entry.
            const size_t comma = k < 2 ? point.find(',', from) : point.size();
            if (comma == std::string_view::npos || !ParseNumber(point.substr(from, comma - from), p[k]))
                return {};
            from = comma + 1;
        }
        // The negated comparisons refuse NaN as well, and a repeated frequency.
        if (!(p[0] > 0) || (!points.empty() && !(p[0] > points.back()[0])))
            return {};
        points.push_back(p);
        at = end + 1;
    }
    return points;
}

} // namespace

ImpedanceCurve::Corrections ImpedanceStore::Read(unsigned nRate)
{
    ImpedanceCurve::Corrections c;
    // The last two fields are not stored, so they come back as NAN.
    for (const auto& p : Split(GetProfileString(kSection, Entry("joined", nRate).c_str(), "")))
        c.joined.push_back(ResponsePoint{p[0], p[1], p[2], NAN, NAN});
    for (const auto& p : Split(GetProfileString(kSection, Entry("leads", nRate).c_str(), "")))
        c.leads.push_back({p[0], {p[1], p[2]}});
    return c;
}

bool ImpedanceStore::WriteJoined(unsigned nRate, const std::vector<ResponsePoint>& joined)
{
    std::vector<std::array<double, 3>> points;
    for (const ResponsePoint& p : joined)
        points.push_back({p.frequencyHz, p.magnitudeDb, p.phaseDeg});
    return WriteProfileString(kSection, Entry("joined", nRate).c_str(), Join(points).c_str()) != FALSE;
}

bool ImpedanceStore::WriteLeads(unsigned nRate, const std::vector<ImpedanceCurve::Point>& leads)
{
    std::vector<std::array<double, 3>> points;
    for (const ImpedanceCurve::Point& p : leads)
        points.push_back({p.hz, p.ohms.real(), p.ohms.imag()});
    return WriteProfileString(kSection, Entry("leads", nRate).c_str(), Join(points).c_str()) != FALSE;
}

bool ImpedanceStore::Clear(unsigned nRate)
{
    // Both writes run before their results are joined, so a failed first one does not skip the
    // second.
    const bool bJoined = WriteProfileString(kSection, Entry("joined", nRate).c_str(), "") != FALSE;
    const bool bLeads = WriteProfileString(kSection, Entry("leads", nRate).c_str(), "") != FALSE;
    return bJoined && bLeads;
}
