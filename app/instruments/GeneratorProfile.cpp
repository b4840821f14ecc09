// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/GeneratorProfile.h"

#include "app/instruments/GeneratorReadout.h"
#include "platform/core/Profile.h"

#include <string>

namespace {

// Each setting has one key in the profile, and Load and Save must spell it alike. Load starts from
// the default settings, lays each kept value over them and then judges the result as a whole,
// returning either all of it or the plain defaults. Shapes are kept as positions in
// GeneratorReadout's list and units as the enum's numbers, so the order of both is part of what a
// profile means.
const char* const kSides[] = {"left", "right"};

// The channel indexes kSides and must be 0 or 1; channel 1 with "hz" gives "right_hz".
std::string Key(int channel, const char* pszName)
{
    return std::string(kSides[channel]) + "_" + pszName;
}

// A position that is negative or past the list's end becomes a sine, so a damaged number never
// indexes outside the list.
GeneratorShape ShapeAt(int nIndex)
{
    const auto shapes = GeneratorReadout::Shapes();
    return nIndex >= 0 && nIndex < static_cast<int>(shapes.size()) ? shapes[static_cast<size_t>(nIndex)]
                                                                   : GeneratorShape::Sine;
}

int Int(const char* pszEntry, int nDefault)
{
    return static_cast<int>(GetProfileInt(GeneratorProfile::kSection, pszEntry, nDefault));
}

double Double(const std::string& entry, double dDefault)
{
    return GetProfileDouble(GeneratorProfile::kSection, entry.c_str(), dDefault);
}

} // namespace

GeneratorSettings GeneratorProfile::Load(double dRate)
{
    GeneratorSettings s;
    for (int ch = 0; ch < 2; ++ch) {
        GeneratorChannel& c = ch == 0 ? s.left : s.right;
        // The string made by Key lives until the end of the whole expression, so its c_str() holds
        // for the call. A missing key reads as 0, the list's first shape.
        c.shape = ShapeAt(Int(Key(ch, "shape").c_str(), 0));
        // The value the new settings already hold is the fallback, so a missing key leaves it
        // alone.
        c.frequencyHz = Double(Key(ch, "hz"), c.frequencyHz);
        c.levelDbfs = Double(Key(ch, "dbfs"), c.levelDbfs);
        c.dcOffset = Double(Key(ch, "offset"), c.dcOffset);
        c.duty = Double(Key(ch, "duty"), c.duty);
    }
    // The link is on when its key is missing, unlike the burst, sweep and repeat switches, which
    // are then off.
    s.rightFollowsLeft = Int("right_follows_left", 1) != 0;
    s.rightPhaseDegrees = Double("right_phase_deg", 0);
    s.burst.enabled = Int("burst", 0) != 0;
    s.burst.onCycles = Int("burst_on", s.burst.onCycles);
    s.burst.offCycles = Int("burst_off", s.burst.offCycles);
    s.sweep.enabled = Int("sweep", 0) != 0;
    s.sweep.scale = Int("sweep_linear", 0) != 0 ? SweepScale::Linear : SweepScale::Logarithmic;
    s.sweep.fromHz = Double("sweep_from_hz", s.sweep.fromHz);
    s.sweep.toHz = Double("sweep_to_hz", s.sweep.toHz);
    s.sweep.seconds = Double("sweep_s", s.sweep.seconds);
    s.sweep.repeat = Int("sweep_repeat", 0) != 0;
    // A level the window would not take (louder than full scale, a damaged
    // file) is not played: all back to the quiet start.
    const bool bLevels = s.left.levelDbfs >= GeneratorFields::kMinLevelDbfs && s.left.levelDbfs <= 0 &&
                         s.right.levelDbfs >= GeneratorFields::kMinLevelDbfs && s.right.levelDbfs <= 0;
    // A NaN level fails the comparisons above as well. The check takes the rate, so settings kept
    // at a high rate can be refused at a lower one. Nothing is repaired singly: one bad value
    // drops them all.
    if (!bLevels || CheckGeneratorSettings(s, dRate).problem != GeneratorProblem::None)
        return GeneratorSettings{};
    return s;
}

// Nothing is checked on the way out; the window calls this only with settings it has just
// accepted.
void GeneratorProfile::Save(const GeneratorSettings& s)
{
    for (int ch = 0; ch < 2; ++ch) {
        const GeneratorChannel& c = ch == 0 ? s.left : s.right;
        // ShapeIndex is the inverse of ShapeAt, so both depend on the same list order.
        WriteProfileInt(kSection, Key(ch, "shape").c_str(), GeneratorReadout::ShapeIndex(c.shape));
        WriteProfileDouble(kSection, Key(ch, "hz").c_str(), c.frequencyHz);
        WriteProfileDouble(kSection, Key(ch, "dbfs").c_str(), c.levelDbfs);
        WriteProfileDouble(kSection, Key(ch, "offset").c_str(), c.dcOffset);
        WriteProfileDouble(kSection, Key(ch, "duty").c_str(), c.duty);
    }
    WriteProfileInt(kSection, "right_follows_left", s.rightFollowsLeft ? 1 : 0);
    WriteProfileDouble(kSection, "right_phase_deg", s.rightPhaseDegrees);
    WriteProfileInt(kSection, "burst", s.burst.enabled ? 1 : 0);
    WriteProfileInt(kSection, "burst_on", s.burst.onCycles);
    WriteProfileInt(kSection, "burst_off", s.burst.offCycles);
    WriteProfileInt(kSection, "sweep", s.sweep.enabled ? 1 : 0);
    WriteProfileInt(kSection, "sweep_linear", s.sweep.scale == SweepScale::Linear ? 1 : 0);
    WriteProfileDouble(kSection, "sweep_from_hz", s.sweep.fromHz);
    WriteProfileDouble(kSection, "sweep_to_hz", s.sweep.toHz);
    WriteProfileDouble(kSection, "sweep_s", s.sweep.seconds);
    WriteProfileInt(kSection, "sweep_repeat", s.sweep.repeat ? 1 : 0);
}

LevelUnit GeneratorProfile::LoadUnit()
{
    const int n = Int("unit", 0);
    // A missing key or an unknown number falls back to dBFS.
    return n == 1 ? LevelUnit::Vrms : n == 2 ? LevelUnit::Vpp : LevelUnit::Dbfs;
}

void GeneratorProfile::SaveUnit(LevelUnit unit)
{
    // LoadUnit spells these numbers out: 0 dBFS, 1 Vrms, 2 Vpp. Reordering the enum would change
    // the meaning of units already kept.
    WriteProfileInt(kSection, "unit", static_cast<int>(unit));
}
