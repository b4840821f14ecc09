// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/GeneratorReadout.h"

#include "platform/core/NumberText.h"

#include <array>
#include <iterator>

namespace {

// One table pairs each shape with its Chinese name, and its order gives the list positions that
// the window's combo boxes and the profile use. The read-out is put together from the settings
// alone: one phrase for each channel, then the phase when the right channel follows the left, then
// the sweep and the burst when they are on. Levels are written by GeneratorFields, so they carry
// the same unit as the edit fields.
const struct {
    GeneratorShape shape;
    const char* pszName;
} kShapes[] = {
    {GeneratorShape::Sine, "正弦"},
    {GeneratorShape::Square, "方波"},
    {GeneratorShape::Triangle, "三角波"},
    {GeneratorShape::Sawtooth, "锯齿波"},
    {GeneratorShape::Pulse, "脉冲"},
    {GeneratorShape::WhiteNoise, "白噪声"},
    {GeneratorShape::PinkNoise, "粉红噪声"},
    {GeneratorShape::PeriodicWhiteNoise, "周期白噪声"},
    {GeneratorShape::PeriodicPinkNoise, "周期粉红噪声"},
    {GeneratorShape::Silence, "静音"},
};

// Noises have no frequency of their own, so the read-out leaves it out for them.
bool IsNoise(GeneratorShape shape)
{
    return shape == GeneratorShape::WhiteNoise || shape == GeneratorShape::PinkNoise ||
           shape == GeneratorShape::PeriodicWhiteNoise || shape == GeneratorShape::PeriodicPinkNoise;
}

std::string Fixed(double v, int decimals)
{
    std::string text;
    AppendFixed(text, v, decimals);
    return text;
}

// "正弦 1000.00 Hz -20.0 dBFS", a duty and an offset where they count.
std::string Channel(const GeneratorChannel& ch, double dHz, const GeneratorFields::Context& c)
{
    std::string text = GeneratorReadout::ShapeName(ch.shape);
    // Silence needs no figures, so its name stands alone even if a level or an offset is set.
    if (ch.shape == GeneratorShape::Silence)
        return text;
    if (!IsNoise(ch.shape))
        text += " " + Fixed(dHz, 2) + " Hz";
    text += " " + GeneratorFields::LevelText(ch.levelDbfs, c);
    if (ch.shape == GeneratorShape::Square || ch.shape == GeneratorShape::Pulse)
        text += " 占空比 " + Fixed(ch.duty * 100, 1) + "%";
    // The exact comparison holds for typed offsets, as the field's setter rounds to 0.1 %: a typed
    // 0.04 is stored as exactly 0.
    if (ch.dcOffset != 0)
        text += " 偏置 " + Fixed(ch.dcOffset * 100, 1) + "%";
    return text;
}

} // namespace

std::span<const GeneratorShape> GeneratorReadout::Shapes()
{
    // Static because the span returned points into it; filled once from the table.
    static const auto shapes = [] {
        std::array<GeneratorShape, std::size(kShapes)> a{};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = kShapes[i].shape;
        return a;
    }();
    return shapes;
}

const char* GeneratorReadout::ShapeName(GeneratorShape shape)
{
    // A shape missing from the table gets index 0 and so the sine's name, never an index out of
    // range.
    return kShapes[ShapeIndex(shape)].pszName;
}

int GeneratorReadout::ShapeIndex(GeneratorShape shape)
{
    for (size_t i = 0; i < std::size(kShapes); ++i)
        if (kShapes[i].shape == shape)
            return static_cast<int>(i);
    return 0;
}

std::string GeneratorReadout::Text(const GeneratorSettings& s, const GeneratorFields::Context& c)
{
    const bool bSwept = s.sweep.enabled;
    // A linked right channel shows the left's frequency: with 1000 Hz left and 440 Hz kept for the
    // right, both read 1000.00 Hz.
    std::string text = "左：" + Channel(s.left, s.left.frequencyHz, c) + "；右：" +
                       Channel(s.right, s.rightFollowsLeft ? s.left.frequencyHz : s.right.frequencyHz, c);
    if (s.rightFollowsLeft)
        text += "，超前左声道 " + Fixed(s.rightPhaseDegrees, 2) + " 度";
    // Without the link the sweep is marked as the left channel's only.
    if (bSwept)
        text += "\n扫频（" + std::string(s.sweep.scale == SweepScale::Linear ? "线性" : "对数") + "）" +
                Fixed(s.sweep.fromHz, 2) + " Hz 到 " + Fixed(s.sweep.toHz, 2) + " Hz，" + Fixed(s.sweep.seconds, 2) +
                " 秒" + (s.sweep.repeat ? "，重复" : "，一次") + (s.rightFollowsLeft ? "" : "（仅左声道）");
    // The burst joins the sweep's line if there is one and otherwise starts its own, so the text
    // has at most two lines.
    if (s.burst.enabled)
        text += std::string(bSwept ? "；" : "\n") + "猝发：开 " + std::to_string(s.burst.onCycles) + " 个周期，关 " +
                std::to_string(s.burst.offCycles) + " 个周期";
    return text;
}
