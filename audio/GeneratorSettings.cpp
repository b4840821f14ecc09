// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/GeneratorSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// An infinite level passes here on purpose of the test's form: minus infinity gives amplitude 0,
// while plus infinity is refused later as over full scale unless the shape is Silence.
bool Finite(const GeneratorChannel& c)
{
    return std::isfinite(c.frequencyHz) && !std::isnan(c.levelDbfs) && std::isfinite(c.dcOffset) &&
           std::isfinite(c.duty) && std::isfinite(c.edgeWidth);
}

// Both ends count as inside, and NaN fails. At 48000 Hz the top is 21600 Hz.
bool InBand(double dHz, double dRate)
{
    return dHz >= 1.0 && dHz <= 0.45 * dRate;
}

// The first failing test decides the answer, so the order matters: the range tests below can rely
// on finite values. With bOwnFrequency false the frequency must still be finite, but its range is
// not looked at.
GeneratorProblem CheckChannel(const GeneratorChannel& c, bool bOwnFrequency, double dRate)
{
    if (!Finite(c))
        return GeneratorProblem::NotANumber;
    // Tested after rounding to 0.01 Hz: 0.996 becomes 1.00 and is accepted, 0.994 becomes 0.99 and
    // is refused. This holds for every shape, noises and silence included.
    if (bOwnFrequency && !InBand(RoundFrequency(c.frequencyHz), dRate))
        return GeneratorProblem::FrequencyOutOfRange;
    if (std::abs(c.dcOffset) > 1)
        return GeneratorProblem::OffsetOutOfRange;
    if ((c.shape == GeneratorShape::Square || c.shape == GeneratorShape::Pulse) && !(c.duty >= 0.01 && c.duty <= 0.99))
        return GeneratorProblem::DutyOutOfRange;
    // Duty is measured between edge middles, so the flat top lasts duty minus edgeWidth. At duty
    // 0.3 an edge of 0.3 leaves no flat top, and a longer one would not fit. Duty has already
    // passed, so the shorter part is at least 0.01 and the range is never empty.
    if (c.shape == GeneratorShape::Pulse && !(c.edgeWidth >= 0.001 && c.edgeWidth <= std::min(c.duty, 1 - c.duty)))
        return GeneratorProblem::EdgeOutOfRange;
    const double amplitude = std::pow(10.0, c.levelDbfs / 20.0);
    // A sine at -6 dBFS (0.501) with an offset of 0.5 reaches 1.001 and is refused. The 1e-12
    // keeps rounding error from refusing a sum of exactly full scale. Silence ignores its level,
    // its offset being bounded above.
    if (c.shape != GeneratorShape::Silence && amplitude * PeakFactor(c.shape) + std::abs(c.dcOffset) > 1.0 + 1e-12)
        return GeneratorProblem::LevelOverFullScale;
    return GeneratorProblem::None;
}

} // namespace

double PeakFactor(GeneratorShape shape)
{
    switch (shape) {
    case GeneratorShape::Sine:
    case GeneratorShape::Triangle:
        return 1.0;
    case GeneratorShape::Square:
    case GeneratorShape::Pulse:
        // The worst duty (1/3) with the fundamental alone below half the
        // rate: DC 1/3 plus the fundamental's 4/pi sin(pi/3).
        return 1.44;
    case GeneratorShape::Sawtooth:
        // The step's ringing, 8.9 % of the jump of 2, with a little room.
        return 1.19;
    case GeneratorShape::WhiteNoise:
        // Uniform noise of the sine's RMS: sqrt(3) times 1/sqrt(2).
        return std::sqrt(1.5);
    case GeneratorShape::PinkNoise:
    case GeneratorShape::PeriodicWhiteNoise:
    case GeneratorShape::PeriodicPinkNoise:
        // 4.5 times the RMS of 1/sqrt(2), about 3.18: without an offset the highest level that
        // passes is about -10.05 dBFS.
        return 4.5 / std::numbers::sqrt2;
    case GeneratorShape::Silence:
        return 0.0;
    }
    return 1.0;
}

// Channel problems come before shared ones, left before right, and only the first is reported.
// Values of a disabled sweep or burst are not examined, but periodLength is checked even when no
// periodic noise is chosen.
GeneratorCheck CheckGeneratorSettings(const GeneratorSettings& s, double dRate)
{
    const GeneratorChannel* channels[2] = {&s.left, &s.right};
    for (int i = 0; i < 2; ++i) {
        const GeneratorProblem p = CheckChannel(*channels[i], i == 0 || !s.rightFollowsLeft, dRate);
        if (p != GeneratorProblem::None)
            return {p, i};
    }
    // Any finite phase will do, since RoundPhaseDegrees can wrap it into one turn.
    if (!std::isfinite(s.rightPhaseDegrees))
        return {GeneratorProblem::NotANumber, 1};
    if (s.sweep.enabled) {
        if (!std::isfinite(s.sweep.fromHz) || !std::isfinite(s.sweep.toHz) || !std::isfinite(s.sweep.seconds))
            return {GeneratorProblem::NotANumber, -1};
        // Nothing orders the two ends, so a sweep may run downwards.
        if (!InBand(RoundFrequency(s.sweep.fromHz), dRate) || !InBand(RoundFrequency(s.sweep.toHz), dRate) ||
            !(s.sweep.seconds >= 0.01 && s.sweep.seconds <= 86400))
            return {GeneratorProblem::SweepOutOfRange, -1};
    }
    if (s.burst.enabled && !(s.burst.onCycles >= 1 && s.burst.offCycles >= 0 && s.burst.onCycles <= 1000000 &&
                             s.burst.offCycles <= 1000000))
        return {GeneratorProblem::BurstOutOfRange, -1};
    // Clearing the lowest set bit leaves zero only for a power of two: 1024 & 1023 is 0, 1536 &
    // 1535 is 1024. The test for a positive value comes first because 0 would otherwise pass.
    const bool powerOfTwo = s.periodLength > 0 && (s.periodLength & (s.periodLength - 1)) == 0;
    if (!powerOfTwo || s.periodLength < 1024 || s.periodLength > 1048576)
        return {GeneratorProblem::PeriodOutOfRange, -1};
    return {};
}

double RoundFrequency(double dHz)
{
    return std::round(dHz * 100.0) / 100.0;
}

double RoundPhaseDegrees(double dDegrees)
{
    // Rounding comes before wrapping, so 359.996 gives 0 and not 360. fmod keeps the sign of its
    // input, hence the added turn: -90 becomes -9000, then 27000, then 270.
    const double wrapped = std::fmod(std::round(dDegrees * 100.0), 36000.0);
    return (wrapped < 0 ? wrapped + 36000.0 : wrapped) / 100.0;
}

// dRate should be the rate given to CheckGeneratorSettings, as the limits quoted are worked out
// from it again.
std::string GeneratorProblemText(const GeneratorCheck& check, double dRate)
{
    const char* side = check.channel == 0 ? "left channel: " : check.channel == 1 ? "right channel: " : "";
    char text[200];
    switch (check.problem) {
    case GeneratorProblem::None:
        return "";
    case GeneratorProblem::NotANumber:
        std::snprintf(text, sizeof text, "%sa setting is not a number", side);
        break;
    case GeneratorProblem::FrequencyOutOfRange:
        std::snprintf(text, sizeof text, "%sthe frequency must be 1 to %.2f Hz at %.0f Hz", side, 0.45 * dRate, dRate);
        break;
    case GeneratorProblem::LevelOverFullScale:
        std::snprintf(text, sizeof text, "%sthe level and the DC offset together would pass full scale", side);
        break;
    case GeneratorProblem::OffsetOutOfRange:
        std::snprintf(text, sizeof text, "%sthe DC offset must be -1 to 1 of full scale", side);
        break;
    case GeneratorProblem::DutyOutOfRange:
        std::snprintf(text, sizeof text, "%sthe duty cycle must be 1 to 99 %%", side);
        break;
    case GeneratorProblem::EdgeOutOfRange:
        std::snprintf(text, sizeof text, "%sthe edge width must be 0.1 %% of the period up to the shorter half", side);
        break;
    case GeneratorProblem::SweepOutOfRange:
        std::snprintf(text, sizeof text, "the sweep must run between 1 and %.2f Hz in 0.01 s to 24 h", 0.45 * dRate);
        break;
    case GeneratorProblem::BurstOutOfRange:
        std::snprintf(text, sizeof text, "a burst needs 1 to 1000000 cycles on and 0 to 1000000 off");
        break;
    case GeneratorProblem::PeriodOutOfRange:
        std::snprintf(text, sizeof text, "the noise period must be a power of two from 1024 to 1048576 samples");
        break;
    }
    return text;
}

// Cases and limits mirror GeneratorProblemText, so a changed limit has to be changed in both. The
// buffer counts bytes, and a Chinese character takes three in UTF-8.
std::string GeneratorProblemTextZh(const GeneratorCheck& check, double dRate)
{
    const char* side = check.channel == 0 ? "左声道：" : check.channel == 1 ? "右声道：" : "";
    char text[300];
    switch (check.problem) {
    case GeneratorProblem::None:
        return "";
    case GeneratorProblem::NotANumber:
        std::snprintf(text, sizeof text, "%s设置不是数字", side);
        break;
    case GeneratorProblem::FrequencyOutOfRange:
        std::snprintf(text, sizeof text, "%s频率须在 1 到 %.2f Hz 之间（采样率 %.0f Hz）", side, 0.45 * dRate, dRate);
        break;
    case GeneratorProblem::LevelOverFullScale:
        std::snprintf(text, sizeof text, "%s电平加直流偏置会超过满幅", side);
        break;
    case GeneratorProblem::OffsetOutOfRange:
        std::snprintf(text, sizeof text, "%s直流偏置须在满幅的 -1 到 1 之间", side);
        break;
    case GeneratorProblem::DutyOutOfRange:
        std::snprintf(text, sizeof text, "%s占空比须在 1%% 到 99%% 之间", side);
        break;
    case GeneratorProblem::EdgeOutOfRange:
        std::snprintf(text, sizeof text, "%s边沿宽度须在周期的 0.1%% 到较短的半段之间", side);
        break;
    case GeneratorProblem::SweepOutOfRange:
        std::snprintf(text, sizeof text, "扫频须在 1 到 %.2f Hz 之间，时间 0.01 秒到 24 小时", 0.45 * dRate);
        break;
    case GeneratorProblem::BurstOutOfRange:
        std::snprintf(text, sizeof text, "猝发须开 1 到 1000000 个周期，关 0 到 1000000 个周期");
        break;
    case GeneratorProblem::PeriodOutOfRange:
        std::snprintf(text, sizeof text, "噪声周期须为 1024 到 1048576 之间的 2 的幂");
        break;
    }
    return text;
}
