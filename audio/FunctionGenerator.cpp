// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/FunctionGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The right channel's noises draw from a seed of their own, so that the two
// random noises are independent; the periodic ones share one period.
constexpr uint64_t kRightSeed = 0x52696768744e6f69ULL;

bool IsPeriodicNoise(GeneratorShape shape)
{
    return shape == GeneratorShape::PeriodicWhiteNoise || shape == GeneratorShape::PeriodicPinkNoise;
}

bool SameShape(const GeneratorChannel& a, const GeneratorChannel& b)
{
    return a.shape == b.shape && a.duty == b.duty && a.edgeWidth == b.edgeWidth;
}

// Settings that cannot change under a sounding waveform without a jump.
bool NeedsFade(const GeneratorSettings& a, const GeneratorSettings& b)
{
    // Frequency, level and DC offset are left out because SetTargets changes them without a jump.
    // Burst and sweep values count even while their feature is disabled.
    return !SameShape(a.left, b.left) || !SameShape(a.right, b.right) || a.rightFollowsLeft != b.rightFollowsLeft ||
           a.rightPhaseDegrees != b.rightPhaseDegrees || a.burst.enabled != b.burst.enabled ||
           a.burst.onCycles != b.burst.onCycles || a.burst.offCycles != b.burst.offCycles ||
           a.sweep.enabled != b.sweep.enabled || a.sweep.scale != b.sweep.scale || a.sweep.fromHz != b.sweep.fromHz ||
           a.sweep.toHz != b.sweep.toHz || a.sweep.seconds != b.sweep.seconds || a.sweep.repeat != b.sweep.repeat ||
           a.noiseSeed != b.noiseSeed || a.periodLength != b.periodLength;
}

double Amplitude(double dbfs)
{
    // A level of minus infinity means silence; otherwise -20 dBFS gives 0.1.
    return dbfs == -HUGE_VAL ? 0.0 : std::pow(10.0, dbfs / 20.0);
}

} // namespace

// Starts from the value reached, so a ramp can be redirected midway without a jump. Asking for the
// same target again leaves a running ramp alone instead of stretching it.
void FunctionGenerator::Ramp::To(double newTarget, int samples)
{
    if (newTarget == target)
        return;
    target = newTarget;
    left = std::max(1, samples);
    step = (target - value) / left;
}

double FunctionGenerator::Ramp::Next()
{
    // The last step assigns the target itself, so rounding errors of the additions do not remain:
    // from 0 to 1 in 4 samples gives 0.25, 0.5, 0.75 and exactly 1.
    if (left > 0 && --left == 0)
        value = target;
    else if (left > 0)
        value += step;
    return value;
}

// m_dRate is declared before m_osc and m_nRampSamples, so it is already corrected when they are
// built from it. At 48000 Hz a ramp is 240 samples.
FunctionGenerator::FunctionGenerator(double dRate)
    : m_dRate(std::isfinite(dRate) && dRate >= 8000 && dRate <= 384000 ? dRate : 48000),
      m_osc{ChannelOscillator(m_dRate, 1), ChannelOscillator(m_dRate, 1 ^ kRightSeed)},
      m_nRampSamples(static_cast<int>(std::lround(kRampSeconds * m_dRate)))
{
    // Apply publishes the default settings and Restart takes them from the handover, so the order
    // matters: m_active is filled in before the first Fill.
    Apply(GeneratorSettings{});
    Restart();
}

FunctionGenerator::~FunctionGenerator() = default;

GeneratorCheck FunctionGenerator::Apply(const GeneratorSettings& settings)
{
    const GeneratorCheck check = CheckGeneratorSettings(settings, m_dRate);
    if (check.problem != GeneratorProblem::None)
        return check;
    GeneratorSettings s = settings;
    s.left.frequencyHz = RoundFrequency(s.left.frequencyHz);
    s.right.frequencyHz = RoundFrequency(s.right.frequencyHz);
    s.sweep.fromHz = RoundFrequency(s.sweep.fromHz);
    s.sweep.toHz = RoundFrequency(s.sweep.toHz);
    s.rightPhaseDegrees = RoundPhaseDegrees(s.rightPhaseDegrees);
    Snapshot snap;
    snap.settings = s;
    // The version goes up before Table is called, because Table stamps the periods it hands out
    // with it. Settings rejected below still use up their number.
    snap.version = ++m_nVersion;
    snap.tables[0] = Table(s, 0);
    snap.tables[1] = Table(s, 1);
    // A periodic noise's period is known: its own peak decides.
    const GeneratorChannel* channels[2] = {&s.left, &s.right};
    // Level 0 dBFS with a period peaking at 1 and an offset of 0.1 would reach 1.1 and is refused.
    // Nothing has been published by then, so the audio thread and Settings() keep the last
    // accepted settings.
    for (int c = 0; c < 2; ++c)
        if (snap.tables[c] &&
            Amplitude(channels[c]->levelDbfs) * snap.tables[c]->Peak() + std::abs(channels[c]->dcOffset) > 1.0) {
            FreeUnused();
            return {GeneratorProblem::LevelOverFullScale, c};
        }
    m_handover.Publish(snap);
    m_settings = s;
    FreeUnused();
    return {};
}

const PeriodicNoise* FunctionGenerator::Table(const GeneratorSettings& s, int channel)
{
    const GeneratorShape shape = channel == 0 ? s.left.shape : s.right.shape;
    if (!IsPeriodicNoise(shape))
        return nullptr;
    const bool pink = shape == GeneratorShape::PeriodicPinkNoise;
    // An equal period is reused, which gives both channels the same one when length, colour and
    // seed agree, and lets TakeSettings tell by the pointer that nothing changed.
    for (Kept& k : m_tables)
        if (k.table->Length() == s.periodLength && k.table->IsPink() == pink && k.table->Seed() == s.noiseSeed) {
            k.lastVersion = m_nVersion;
            return k.table.get();
        }
    // Snapshots hold raw pointers to the period; the unique_ptr keeps its address fixed while the
    // vector grows.
    m_tables.push_back({std::make_unique<PeriodicNoise>(s.periodLength, pink, s.noiseSeed), m_nVersion});
    return m_tables.back().table.get();
}

void FunctionGenerator::FreeUnused()
{
    // A period is in use until the audio thread plays settings newer than
    // the newest that named it.
    const uint64_t active = m_nActiveVersion.load(std::memory_order_acquire);
    // A period last named by version 5 stays while version 5 or an older one is active and goes
    // once version 6 is. The acquire above pairs with the release stores in Switch and
    // TakeSettings, which come after the audio thread has let go of older periods.
    std::erase_if(m_tables, [&](const Kept& k) { return k.lastVersion < active; });
}

void FunctionGenerator::SetTargets(const GeneratorSettings& s, bool bAtOnce)
{
    const GeneratorChannel* channels[2] = {&s.left, &s.right};
    for (int c = 0; c < 2; ++c) {
        const double gain = Amplitude(channels[c]->levelDbfs), offset = channels[c]->dcOffset;
        if (bAtOnce) {
            m_gain[c].Set(gain);
            m_offset[c].Set(offset);
        } else {
            m_gain[c].To(gain, m_nRampSamples);
            m_offset[c].To(offset, m_nRampSamples);
        }
    }
    // The steps change at once, even when level and offset ramp: they only alter how fast the
    // phase advances, not where it is.
    m_dStep = s.left.frequencyHz / m_dRate;
    m_dRightStep = s.right.frequencyHz / m_dRate;
}

// Called while the fade is closed or from Restart, since it replaces shapes and cycle counts at
// once. The samples already in the works stay as they are.
void FunctionGenerator::Switch(const Snapshot& snap)
{
    m_active = snap;
    const GeneratorSettings& s = snap.settings;
    m_osc[0].Configure(s.left, snap.tables[0], s.noiseSeed);
    m_osc[1].Configure(s.right, snap.tables[1], s.noiseSeed ^ kRightSeed);
    SetTargets(s, false);
    m_dRightPhase = s.rightPhaseDegrees / 360.0;
    if (s.sweep.enabled)
        m_sweep.Start(s.sweep, m_dRate);
    // A burst starts at a phase 0 of each channel once the fade is open
    // again, so that its first cycles sound whole: the cycles until then
    // count as before the burst.
    const double quiet = BandLimitedStep::kTaps + m_nRampSamples;
    const double step = s.sweep.enabled ? s.sweep.fromHz / m_dRate : m_dStep;
    // If the quiet time lasts 6.3 cycles, phase 0 can be passed up to 7 times in it, so the count
    // starts at -8 and is still at most -1 at the end. Gate is shut for negative cycles of a
    // burst.
    m_nCycle = -1 - static_cast<int64_t>(std::ceil(quiet * step));
    m_nCycleR = -1 - static_cast<int64_t>(std::ceil(quiet * m_dRightStep));
    // Takes off a wrap the following right channel has already made, so both counts start equal.
    // With the left at 0.8 and the right 0.25 ahead, the sum is 1.05 and the carry is 1.
    m_nRightCarry = m_dPhase + m_dRightPhase >= 1 ? 1 : 0;
    // Stored last, after the oscillators have dropped the old tables, because FreeUnused may
    // delete those as soon as it sees this version.
    m_nActiveVersion.store(snap.version, std::memory_order_release);
}

void FunctionGenerator::TakeSettings()
{
    Snapshot snap;
    if (!m_handover.Take(snap))
        return;
    // A pending change forces the fade even if the newest settings match the active ones, as the
    // fade is already closing. A different table needs it too: the quick path below does not hand
    // the oscillators a new one.
    const bool fade = m_bPending || NeedsFade(m_active.settings, snap.settings) ||
                      snap.tables[0] != m_active.tables[0] || snap.tables[1] != m_active.tables[1];
    if (!fade) {
        m_active = snap;
        SetTargets(snap.settings, false);
        m_nActiveVersion.store(snap.version, std::memory_order_release);
        return;
    }
    if (m_fade == Fade::Closed) {
        // Silent already: change now and stay silent as long again.
        Switch(snap);
        m_bPending = false;
        m_nClosedLeft = BandLimitedStep::kTaps;
        return;
    }
    // Newer settings replace those still waiting, and closing goes on from the fade value reached,
    // even if it was opening again.
    m_pending = snap;
    m_bPending = true;
    m_fade = Fade::Closing;
}

// Moves the fade on by one sample and returns its factor. Render calls it after MakeSample, so a
// Switch made here, possibly in mid-block, applies from the next sample made.
double FunctionGenerator::NextFade()
{
    const double step = 1.0 / std::max(1, m_nRampSamples);
    switch (m_fade) {
    case Fade::Open:
        return 1.0;
    case Fade::Closing:
        m_dFade -= step;
        if (m_dFade <= 0) {
            m_dFade = 0;
            m_fade = Fade::Closed;
            // What the change leaves in the works reaches kTaps samples on.
            m_nClosedLeft = BandLimitedStep::kTaps;
            m_bPending = false;
            Switch(m_pending);
        }
        return m_dFade;
    case Fade::Closed:
        if (--m_nClosedLeft <= 0)
            m_fade = Fade::Opening;
        return 0.0;
    case Fade::Opening:
        m_dFade += step;
        if (m_dFade >= 1) {
            m_dFade = 1;
            m_fade = Fade::Open;
        }
        return m_dFade;
    }
    return 1.0;
}

bool FunctionGenerator::Gate(int64_t cycle) const
{
    const GeneratorBurst& b = m_active.settings.burst;
    if (!b.enabled)
        return true;
    // With 2 cycles on and 3 off, cycles 0 and 1 sound, 2 to 4 are silent and 5 sounds again. The
    // test for negative cycles is needed because their remainder is never positive and would pass
    // as on.
    return cycle >= 0 && cycle % (b.onCycles + b.offCycles) < b.onCycles;
}

void FunctionGenerator::MakeSample(int i)
{
    const GeneratorSettings& s = m_active.settings;
    const double prev = m_dPhase;
    const int64_t prevCycle = m_nCycle;
    double step;
    if (m_nDrawn <= 0) {
        // Drawn ahead of the restart: each phase from its sample's number,
        // so that sample 0 is at phase 0 exactly.
        step = s.sweep.enabled ? s.sweep.fromHz / m_dRate : m_dStep;
        // For 1000 Hz at 48000 Hz, sample -12 has p = -0.25, which floor turns into cycle -1 at
        // phase 0.75. The sweep is not advanced here, so its first step leads from sample 0 to
        // sample 1.
        const double p = static_cast<double>(m_nDrawn) * step;
        m_nCycle = static_cast<int64_t>(std::floor(p));
        m_dPhase = p - std::floor(p);
    } else {
        step = s.sweep.enabled ? m_sweep.NextStep() : m_dStep;
        m_dPhase += step;
        // One subtraction is enough only while the step is below one cycle a sample.
        if (m_dPhase >= 1) {
            m_dPhase -= 1;
            ++m_nCycle;
        }
    }
    ChannelOscillator::Tick t{prev, m_dPhase, step, m_nCycle != prevCycle, Gate(prevCycle), Gate(m_nCycle)};
    m_osc[0].Make(i, t);

    ChannelOscillator::Tick r;
    if (s.rightFollowsLeft) {
        // The right channel's wraps come from the sum, not from the left's: 0.25 ahead, a left
        // phase going from 0.74 to 0.76 takes the right from 0.99 to 0.01 and into its next cycle,
        // while the left stays in its own.
        const double a = prev + m_dRightPhase, b = m_dPhase + m_dRightPhase;
        const int64_t ca = prevCycle + (a >= 1 ? 1 : 0) - m_nRightCarry;
        const int64_t cb = m_nCycle + (b >= 1 ? 1 : 0) - m_nRightCarry;
        r = {a >= 1 ? a - 1 : a, b >= 1 ? b - 1 : b, step, ca != cb, Gate(ca), Gate(cb)};
    } else {
        const double prevR = m_dPhaseR;
        const int64_t prevCycleR = m_nCycleR;
        if (m_nDrawn <= 0) {
            const double p = static_cast<double>(m_nDrawn) * m_dRightStep;
            m_nCycleR = static_cast<int64_t>(std::floor(p));
            m_dPhaseR = p - std::floor(p);
        } else {
            m_dPhaseR += m_dRightStep;
            if (m_dPhaseR >= 1) {
                m_dPhaseR -= 1;
                ++m_nCycleR;
            }
        }
        r = {prevR, m_dPhaseR, m_dRightStep, m_nCycleR != prevCycleR, Gate(prevCycleR), Gate(m_nCycleR)};
    }
    m_osc[1].Make(i, r);
    ++m_nDrawn;
}

// n must not exceed kBlock. Each sample is made before Final reads its position, since corrections
// made at i can still change that value. The offset is added outside the fade, so the DC level
// holds while the waveform is silent; the clamp catches peaks above full scale.
void FunctionGenerator::Render(double* pLeft, double* pRight, int n)
{
    for (int i = 0; i < n; ++i) {
        MakeSample(i);
        const double fade = NextFade();
        pLeft[i] = std::clamp(fade * m_gain[0].Next() * m_osc[0].Final(i) + m_offset[0].Next(), -1.0, 1.0);
        pRight[i] = std::clamp(fade * m_gain[1].Next() * m_osc[1].Final(i) + m_offset[1].Next(), -1.0, 1.0);
    }
    m_osc[0].Shift(n);
    m_osc[1].Shift(n);
}

void FunctionGenerator::DrawAhead()
{
    // Samples -kHalf to kHalf - 1 are drawn, -kTaps to -1 given out and
    // dropped: the first sample given out is sample 0, with every
    // correction that reaches it.
    m_nDrawn = -BandLimitedStep::kHalf;
    m_dPhase = 0;
    m_nCycle = 0;
    int left = BandLimitedStep::kTaps;
    while (left > 0) {
        const int n = std::min(left, ChannelOscillator::kBlock);
        // m_left and m_right serve only as scratch space here; what is written to them is dropped.
        Render(m_left, m_right, n);
        left -= n;
    }
}

// The handover's settings are newer than pending ones, and pending ones newer than the active.
// Gains, fade and carry are set after Switch because it starts ramps and works out a carry for a
// running phase. DrawAhead comes last, as it already renders with all of this.
void FunctionGenerator::Restart()
{
    Snapshot snap;
    if (m_handover.Take(snap))
        m_active = snap;
    else if (m_bPending)
        m_active = m_pending;
    m_bPending = false;
    // A copy, because Switch assigns its argument to m_active.
    const Snapshot active = m_active;
    m_osc[0].Clear();
    m_osc[1].Clear();
    Switch(active);
    SetTargets(active.settings, true);
    m_fade = Fade::Open;
    m_dFade = 1;
    m_dither.Restart();
    // The right channel's first cycle in a burst starts at its own phase 0,
    // after sample 0 unless its phase is 0 too.
    m_nRightCarry = m_dRightPhase > 0 ? 1 : 0;
    DrawAhead();
}

void FunctionGenerator::Jump(uint64_t nFrames)
{
    const auto advance = [&](double& phase, int64_t& cycle, double step) {
        // The product grows large for long jumps, and long double, where it is wider than double,
        // keeps more of the fraction. Phase 0.5 moved by 10 frames of 0.25 gives 3.0: phase 0,
        // three cycles on.
        const long double p = static_cast<long double>(phase) + static_cast<long double>(nFrames) * step;
        const long double whole = std::floor(p);
        phase = static_cast<double>(p - whole);
        cycle += static_cast<int64_t>(whole);
    };
    advance(m_dPhase, m_nCycle, m_dStep);
    advance(m_dPhaseR, m_nCycleR, m_dRightStep);
}

void FunctionGenerator::Fill(float* pFrames, size_t nFrames)
{
    // Settings are taken once a call, so a change begins at the start of the buffer, even if that
    // spans several blocks: 600 frames are rendered as 256, 256 and 88.
    TakeSettings();
    while (nFrames > 0) {
        const int n = static_cast<int>(std::min<size_t>(nFrames, ChannelOscillator::kBlock));
        Render(m_left, m_right, n);
        for (int i = 0; i < n; ++i) {
            pFrames[2 * i] = static_cast<float>(m_left[i]);
            pFrames[2 * i + 1] = static_cast<float>(m_right[i]);
        }
        pFrames += 2 * n;
        nFrames -= static_cast<size_t>(n);
    }
}

void FunctionGenerator::FillBytes(void* pFrames, int nFrames, SampleFormat format)
{
    TakeSettings();
    auto* pOut = static_cast<unsigned char*>(pFrames);
    const size_t bytes = BytesPerSample(format);
    // Full scale and the dither's step in 16-bit steps, as SineSource has them.
    const double fullScale = format == SampleFormat::S16   ? 32767.0
                             : format == SampleFormat::S24 ? 8388607.0 / 256.0
                                                           : 32768.0;
    const double ditherStep = StepIn16BitSteps(format);
    while (nFrames > 0) {
        const int n = std::min(nFrames, ChannelOscillator::kBlock);
        Render(m_left, m_right, n);
        for (int i = 0; i < n; ++i) {
            // One draw a frame serves both channels; without a dither step none is drawn.
            const double d = ditherStep > 0 ? ditherStep * m_dither.Next() : 0.0;
            if (format == SampleFormat::S16) {
                for (const double x : {m_left[i], m_right[i]}) {
                    const double v = std::clamp(fullScale * x + d, -32768.0, 32767.0);
                    // The shift makes the value positive, so the cast's truncation rounds half up
                    // on both sides of zero: -1.5 becomes 32767 - 32768 = -1. The clamp before it
                    // keeps dithered peaks within 16 bits.
                    const auto s = static_cast<int16_t>(static_cast<int>(v + 32768.5) - 32768);
                    std::memcpy(pOut, &s, 2);
                    pOut += 2;
                }
            } else {
                EncodeSample(fullScale * m_left[i] + d, format, pOut);
                EncodeSample(fullScale * m_right[i] + d, format, pOut + bytes);
                pOut += 2 * bytes;
            }
        }
        nFrames -= n;
    }
}
