// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/MicrophoneStore.h"

#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Stores calibrations as text entries in the profile and reads them back, keeping no state between
// calls. Numbers go out through AppendExact and come back through SplitNumbers, which refuses a
// list with a missing or non-finite value. The microphone's entries hang on "points": Read looks
// at the others only when that one parses. The SPL entries stand apart, one for each rate, and
// Clear leaves them alone.
const char kSection[] = "microphone";

// One entry per rate: 48000 gives "spl_48000".
std::string SplEntry(unsigned nRate)
{
    return "spl_" + std::to_string(nRate);
}

// The shortest text that reads back as the same double, whatever the locale.
void AppendExact(std::string& text, double d)
{
    // The longest shortest-form double takes 24 characters, so the conversion cannot run out of
    // room. to_chars adds no terminating null, hence the append by end pointer.
    char one[32];
    const auto result = std::to_chars(one, one + sizeof one, d);
    text.append(one, result.ptr);
}

// Numbers separated by `separator`; false for any that is not one, or a
// count other than nCount.
bool SplitNumbers(std::string_view text, char separator, size_t nCount, double* pOut)
{
    size_t from = 0;
    for (size_t k = 0; k < nCount; ++k) {
        // The last number takes all the remaining text, so "1,2,3,4" with nCount 3 ends in "3,4",
        // which ParseNumber has to refuse. With too few, as in "1,2", find returns npos.
        const size_t end = k + 1 < nCount ? text.find(separator, from) : text.size();
        if (end == std::string_view::npos || !ParseNumber(text.substr(from, end - from), pOut[k]) ||
            !std::isfinite(pOut[k]))
            return false;
        from = end + 1;
    }
    return true;
}

// The points of the "points" entry; empty when any of it is damaged (three
// numbers a point, frequencies above zero and rising).
std::vector<MicPoint> SplitPoints(std::string_view text)
{
    std::vector<MicPoint> points;
    size_t at = 0;
    while (at < text.size()) {
        // The min turns npos into the text's end, so the last point needs no ';' after it.
        const size_t end = std::min(text.find(';', at), text.size());
        double p[3] = {};
        if (!SplitNumbers(text.substr(at, end - at), ',', 3, p) || !(p[0] > 0) ||
            (!points.empty() && !(p[0] > points.back().frequencyHz)))
            return {};
        points.push_back(MicPoint{p[0], p[1], p[2]});
        at = end + 1;
    }
    return points;
}

} // namespace

MicrophoneStore::Microphone MicrophoneStore::Read()
{
    Microphone mic;
    std::vector<MicPoint> points = SplitPoints(GetProfileString(kSection, "points", "").GetString());
    // Returns before "file" is read, so a path never comes back without its points.
    if (points.empty())
        return mic;
    std::optional<double> sensitivity;
    double d = 0;
    const CString sens = GetProfileString(kSection, "sensitivity", "");
    // An unreadable sensitivity costs only itself: the optional stays empty and the points are
    // still used.
    if (!sens.IsEmpty() && ParseNumber(sens.GetString(), d) && std::isfinite(d))
        sensitivity = d;
    const bool bPhase = GetProfileString(kSection, "phase", "0") == "1";
    mic.path = GetProfileString(kSection, "file", "").GetString();
    mic.calibration = MicCalibration(std::move(points), bPhase, sensitivity);
    return mic;
}

bool MicrophoneStore::Write(const std::string& path, const MicCalibration& calibration)
{
    if (calibration.Empty())
        return false;
    std::string points;
    for (const MicPoint& p : calibration.Points()) {
        if (!points.empty())
            points += ';';
        AppendExact(points, p.frequencyHz);
        points += ',';
        AppendExact(points, p.db);
        points += ',';
        AppendExact(points, p.phaseDeg);
    }
    std::string sens;
    if (calibration.SensitivityDb())
        AppendExact(sens, *calibration.SensitivityDb());
    // The points last: a write cut short after them leaves a path and points
    // that belong together, before them the old points.
    bool bOk = WriteProfileString(kSection, "file", path.c_str()) != FALSE;
    // The write stands before "&& bOk" so that it is attempted even after an earlier one failed.
    bOk = WriteProfileString(kSection, "phase", calibration.HasPhase() ? "1" : "0") != FALSE && bOk;
    // Empty text when there is no sensitivity, which replaces the value of the microphone before.
    bOk = WriteProfileString(kSection, "sensitivity", sens.c_str()) != FALSE && bOk;
    return WriteProfileString(kSection, "points", points.c_str()) != FALSE && bOk;
}

bool MicrophoneStore::Clear()
{
    // Both writes run before their results are combined. Phase and sensitivity may stay behind,
    // since Read ignores them without points.
    const bool bPoints = WriteProfileString(kSection, "points", "") != FALSE;
    const bool bFile = WriteProfileString(kSection, "file", "") != FALSE;
    return bPoints && bFile;
}

SplCalibration MicrophoneStore::ReadSpl(unsigned nRate)
{
    double v[3] = {};
    std::string error;
    const CString text = GetProfileString(kSection, SplEntry(nRate).c_str(), "");
    if (!SplitNumbers(text.GetString(), ',', 3, v))
        return SplCalibration{};
    // The entry holds the reference first, while FromTone takes the tone first: "94,-20,0.5"
    // becomes FromTone(-20, 94, 0.5).
    return SplCalibration::FromTone(v[1], v[0], v[2], error).value_or(SplCalibration{});
}

bool MicrophoneStore::WriteSpl(unsigned nRate, double dReferenceDbSpl, double dToneDbfs, double dMicCorrectionDb)
{
    std::string error;
    // Made only to test the arguments, as ReadSpl will; a refusal leaves the earlier entry in
    // place.
    if (!SplCalibration::FromTone(dToneDbfs, dReferenceDbSpl, dMicCorrectionDb, error))
        return false;
    std::string text;
    AppendExact(text, dReferenceDbSpl);
    text += ',';
    AppendExact(text, dToneDbfs);
    text += ',';
    AppendExact(text, dMicCorrectionDb);
    return WriteProfileString(kSection, SplEntry(nRate).c_str(), text.c_str()) != FALSE;
}

bool MicrophoneStore::ClearSpl(unsigned nRate)
{
    // Empty text has no separator, so ReadSpl then returns the default SplCalibration.
    return WriteProfileString(kSection, SplEntry(nRate).c_str(), "") != FALSE;
}
