// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/GeneratorFields.h"

#include "platform/core/NumberText.h"
#include "res/ResourceIds.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

using Context = GeneratorFields::Context;

// Each number field is one row of a table, holding its id, channel, name, kind, range, and the
// functions that move its value between the settings and the unit shown. Text finds the row by id,
// runs its getter and formats the result. Take finds it the same way, parses the text, tests the
// range in the shown unit and only then runs the setter. Nothing here remembers a unit or rate:
// both come with the Context of each call, so a text and the range it is held to agree only when
// both calls get the same Context.
enum class Kind { Hz, Level, Percent, Degrees, Cycles, Seconds };

// One number field: where it sits in the settings, in the unit it shows.
struct Field {
    unsigned nID;
    int channel; // 0 left, 1 right, -1 neither
    const char* pszName;
    Kind kind;
    // get returns the value in the unit shown. set takes it in that unit, already within min and
    // max, and converts it back for storage.
    double (*get)(const GeneratorSettings&, const Context&);
    void (*set)(GeneratorSettings&, double, const Context&);
    // The limits depend on the Context because the top frequency follows the rate and the level
    // limits follow the unit and calibration.
    double (*min)(const Context&);
    double (*max)(const Context&);
};

// With no calibration the full scale is 0 V: every level would show as 0 and the way back would
// divide by zero. So the chosen unit gives way to dBFS.
LevelUnit Unit(const Context& c)
{
    return c.vrmsAtFullScale > 0 ? c.unit : LevelUnit::Dbfs;
}

// Volts of the unit for a level, and back.
double VoltsPerFullScale(const Context& c)
{
    // A sine's peak is sqrt(2) times its RMS value and peak to peak is twice that, so 1 Vrms at
    // full scale makes 2.828 Vpp.
    return Unit(c) == LevelUnit::Vpp ? 2 * std::sqrt(2.0) * c.vrmsAtFullScale : c.vrmsAtFullScale;
}

double LevelIn(double dDbfs, const Context& c)
{
    // With 1 Vrms at full scale, -20 dBFS gives 10^(-20/20) = 0.1 Vrms, or 0.2828 Vpp.
    return Unit(c) == LevelUnit::Dbfs ? dDbfs : std::pow(10.0, dDbfs / 20) * VoltsPerFullScale(c);
}

// The inverse of LevelIn. Only dBFS is rounded: 0.5 Vrms of 1 Vrms is -6.0206 dBFS, and rounding
// that to -6.0 would show 0.5012 instead of the 0.5 typed.
double LevelFrom(double dShown, const Context& c)
{
    if (Unit(c) == LevelUnit::Dbfs)
        return std::round(dShown * 10) / 10;
    // The logarithm needs a value above zero. Take sees to that, as its lower limit, -120 dBFS in
    // volts, is positive.
    return 20 * std::log10(dShown / VoltsPerFullScale(c));
}

// Any channel but 0 means the right one, so rows marked -1 must not come through here; they reach
// their settings directly.
GeneratorChannel& Side(GeneratorSettings& s, int channel)
{
    return channel == 0 ? s.left : s.right;
}
const GeneratorChannel& Side(const GeneratorSettings& s, int channel)
{
    return channel == 0 ? s.left : s.right;
}

double Lowest(const Context&)
{
    return 1;
}
double Highest(const Context& c)
{
    // At 48000 Hz this is 21600 Hz, which stays below half the rate, 24000 Hz.
    return 0.45 * c.rate;
}

// The channel is a template parameter because the row holds plain function pointers, and only
// lambdas that capture nothing convert to those.
template <int Ch> Field Frequency(unsigned nID)
{
    return {nID,
            Ch,
            "频率",
            Kind::Hz,
            [](const GeneratorSettings& s, const Context&) { return Side(s, Ch).frequencyHz; },
            [](GeneratorSettings& s, double v, const Context&) { Side(s, Ch).frequencyHz = RoundFrequency(v); },
            Lowest,
            Highest};
}

// The limits pass through LevelIn like the value itself, so they are in the unit typed: with 2
// Vrms at full scale they run from 0.000002 to 2 Vrms.
template <int Ch> Field Level(unsigned nID)
{
    return {nID,
            Ch,
            "电平",
            Kind::Level,
            [](const GeneratorSettings& s, const Context& c) { return LevelIn(Side(s, Ch).levelDbfs, c); },
            [](GeneratorSettings& s, double v, const Context& c) { Side(s, Ch).levelDbfs = LevelFrom(v, c); },
            [](const Context& c) { return LevelIn(GeneratorFields::kMinLevelDbfs, c); },
            [](const Context& c) { return LevelIn(0, c); }};
}

// Shown in percent, stored as a fraction. The setter rounds to 0.1 % and divides by 100 in one
// step: 12.34 becomes round(123.4) / 1000 = 0.123, shown as 12.3.
template <int Ch> Field Offset(unsigned nID)
{
    return {nID,
            Ch,
            "直流偏置",
            Kind::Percent,
            [](const GeneratorSettings& s, const Context&) { return Side(s, Ch).dcOffset * 100; },
            [](GeneratorSettings& s, double v, const Context&) { Side(s, Ch).dcOffset = std::round(v * 10) / 1000; },
            [](const Context&) { return -100.0; },
            [](const Context&) { return 100.0; }};
}

// Stored like the offset, but the range stops short of 0 and 100 %, where the wave would have only
// one of its two parts left.
template <int Ch> Field Duty(unsigned nID)
{
    return {nID,
            Ch,
            "占空比",
            Kind::Percent,
            [](const GeneratorSettings& s, const Context&) { return Side(s, Ch).duty * 100; },
            [](GeneratorSettings& s, double v, const Context&) { Side(s, Ch).duty = std::round(v * 10) / 1000; },
            [](const Context&) { return 1.0; },
            [](const Context&) { return 99.0; }};
}

// Ids hands the ids out in this order. The phase is marked as channel 1 so that a refusal names
// the right channel; the burst and sweep rows are marked -1 and name none. The upper limit of 1e6
// cycles fits an int with room to spare.
const Field kFields[] = {
    Frequency<0>(IDC_G_FREQUENCY_L),
    Level<0>(IDC_G_LEVEL_L),
    Offset<0>(IDC_G_OFFSET_L),
    Duty<0>(IDC_G_DUTY_L),
    Frequency<1>(IDC_G_FREQUENCY_R),
    Level<1>(IDC_G_LEVEL_R),
    Offset<1>(IDC_G_OFFSET_R),
    Duty<1>(IDC_G_DUTY_R),
    {IDC_G_PHASE, 1, "相位", Kind::Degrees,
     [](const GeneratorSettings& s, const Context&) { return s.rightPhaseDegrees; },
     [](GeneratorSettings& s, double v, const Context&) { s.rightPhaseDegrees = RoundPhaseDegrees(v); },
     [](const Context&) { return -360.0; }, [](const Context&) { return 360.0; }},
    {IDC_G_BURST_ON, -1, "猝发开的周期数", Kind::Cycles,
     [](const GeneratorSettings& s, const Context&) { return double(s.burst.onCycles); },
     [](GeneratorSettings& s, double v, const Context&) { s.burst.onCycles = static_cast<int>(std::lround(v)); },
     [](const Context&) { return 1.0; }, [](const Context&) { return 1e6; }},
    {IDC_G_BURST_OFF, -1, "猝发关的周期数", Kind::Cycles,
     [](const GeneratorSettings& s, const Context&) { return double(s.burst.offCycles); },
     [](GeneratorSettings& s, double v, const Context&) { s.burst.offCycles = static_cast<int>(std::lround(v)); },
     [](const Context&) { return 0.0; }, [](const Context&) { return 1e6; }},
    {IDC_G_SWEEP_FROM, -1, "扫频起点", Kind::Hz,
     [](const GeneratorSettings& s, const Context&) { return s.sweep.fromHz; },
     [](GeneratorSettings& s, double v, const Context&) { s.sweep.fromHz = RoundFrequency(v); }, Lowest, Highest},
    {IDC_G_SWEEP_TO, -1, "扫频终点", Kind::Hz, [](const GeneratorSettings& s, const Context&) { return s.sweep.toHz; },
     [](GeneratorSettings& s, double v, const Context&) { s.sweep.toHz = RoundFrequency(v); }, Lowest, Highest},
    {IDC_G_SWEEP_TIME, -1, "扫频时间", Kind::Seconds,
     [](const GeneratorSettings& s, const Context&) { return s.sweep.seconds; },
     [](GeneratorSettings& s, double v, const Context&) { s.sweep.seconds = std::round(v * 100) / 100; },
     [](const Context&) { return 0.01; }, [](const Context&) { return 86400.0; }},
};

// The first match wins, so an id may stand in one row only. An unknown id gives null, which both
// callers test for.
const Field* Find(unsigned nID)
{
    for (const Field& f : kFields)
        if (f.nID == nID)
            return &f;
    return nullptr;
}

// Volts to four significant digits, the rest to their resolution.
std::string Number(double v, Kind kind, const Context& c)
{
    // The %.4g format drops trailing zeros and turns to an exponent below 0.0001: 12.3456 gives
    // 12.35 and 0.0000014142 gives 1.414e-06.
    if (kind == Kind::Level && Unit(c) != LevelUnit::Dbfs) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", v);
        return text;
    }
    // One decimal is left for percent and dBFS, the same step their setters round to.
    const int decimals = kind == Kind::Hz || kind == Kind::Degrees || kind == Kind::Seconds ? 2
                         : kind == Kind::Cycles                                             ? 0
                                                                                            : 1;
    std::string text;
    AppendFixed(text, v, decimals);
    return text;
}

const char* UnitName(Kind kind, const Context& c)
{
    // The space before a unit is part of its name, so callers join number and unit directly.
    // Cycles have no unit, since the field's name already says what is counted.
    switch (kind) {
    case Kind::Hz:
        return " Hz";
    case Kind::Level:
        return Unit(c) == LevelUnit::Dbfs ? " dBFS" : Unit(c) == LevelUnit::Vrms ? " Vrms" : " Vpp";
    case Kind::Percent:
        return "%";
    case Kind::Degrees:
        return " 度";
    case Kind::Seconds:
        return " 秒";
    case Kind::Cycles:
        break;
    }
    return "";
}

} // namespace

std::span<const unsigned> GeneratorFields::Ids()
{
    // Built from the table on the first call, so a new row needs no second list. It is static
    // because the returned span only points into it.
    static const auto ids = [] {
        std::array<unsigned, std::size(kFields)> a{};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = kFields[i].nID;
        return a;
    }();
    return ids;
}

std::string GeneratorFields::Text(unsigned nID, const GeneratorSettings& s, const Context& c)
{
    const Field* f = Find(nID);
    return f == nullptr ? std::string() : Number(f->get(s, c), f->kind, c);
}

bool GeneratorFields::Take(unsigned nID, std::string_view text, const Context& c, GeneratorSettings& s,
                           std::string& why)
{
    const Field* f = Find(nID);
    if (f == nullptr)
        return false;
    double v = 0;
    const bool bNumber = ParseNumber(text, v);
    // The range test is a negated "inside" because a NaN fails every comparison and so counts as
    // outside. At 48000 Hz a typed 22000 is refused, the limit being 21600.
    if (!bNumber || !(v >= f->min(c) && v <= f->max(c))) {
        const char* side = f->channel == 0 ? "左声道" : f->channel == 1 ? "右声道" : "";
        const char* unit = UnitName(f->kind, c);
        // The limits are written by Number with the field's own kind, so they look like the field
        // does: "1.00 Hz 到 21600.00 Hz".
        why = std::string(side) + f->pszName + (bNumber ? "超出范围" : "不是数字") + "：应在 " +
              Number(f->min(c), f->kind, c) + unit + " 到 " + Number(f->max(c), f->kind, c) + unit + " 之间。";
        return false;
    }
    // The settings are touched only here, after every check has passed; why is left as it was.
    f->set(s, v, c);
    return true;
}

std::string GeneratorFields::LevelText(double dLevelDbfs, const Context& c)
{
    return Number(LevelIn(dLevelDbfs, c), Kind::Level, c) + UnitName(Kind::Level, c);
}
