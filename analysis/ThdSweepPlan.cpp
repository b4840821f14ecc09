// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ThdSweepPlan.h"

#include "analysis/ToneAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace {

// Lays the steps end to end on one frame axis: the static builders count the steps and pass each
// one's frequency and level to Add, which places it where TotalFrames says the signal ends so far.
// Durations are rounded up to whole frames, so none comes out shorter than asked.
size_t Frames(double seconds, double sampleRate)
{
    return static_cast<size_t>(std::ceil(seconds * sampleRate));
}

} // namespace

ThdSweepPlan::ThdSweepPlan(Kind kind, double sampleRate)
    : m_kind(kind), m_dSampleRate(sampleRate), m_nGuard(Frames(kGuardSeconds, sampleRate))
{
}

int ThdSweepPlan::FrequencyCount(double fromHz, double toHz, int stepsPerOctave)
{
    if (!(fromHz > 0) || !(toHz >= fromHz) || stepsPerOctave <= 0)
        return 0;
    // From 20 Hz to 20 kHz at 3 per octave, 29.9 intervals round to 30, giving 31 steps. The cap
    // keeps the cast within int, yet a capped count is 1001, still above kMaxSteps.
    const double intervals = std::round(std::log2(toHz / fromHz) * stepsPerOctave);
    return static_cast<int>(std::min<double>(intervals, kMaxSteps)) + 1;
}

int ThdSweepPlan::LevelCount(double fromDbfs, double toDbfs, double stepDb)
{
    if (!(stepDb > 0) || !(toDbfs >= fromDbfs))
        return 0;
    // The small allowance makes up for rounding: 0.3 / 0.1 comes to just under 3 and would
    // otherwise lose the last level.
    const double intervals = std::floor((toDbfs - fromDbfs) / stepDb + 1e-3);
    return static_cast<int>(std::min<double>(intervals, kMaxSteps)) + 1;
}

size_t ThdSweepPlan::WindowFor(double frequencyHz, double sampleRate)
{
    const double wanted = std::max(kMinCycles * sampleRate / frequencyHz, kMinWindowSeconds * sampleRate);
    size_t window = ToneAnalyzer::kMinWindow;
    // At 48000 Hz a 1 kHz tone wants max(960, 8160) samples and gets 8192. At the cap the window
    // may hold less than wanted.
    while (static_cast<double>(window) < wanted && window < static_cast<size_t>(ToneAnalyzer::kMaxWindow))
        window *= 2;
    return window;
}

size_t ThdSweepPlan::SettleFor(double frequencyHz, double sampleRate)
{
    return Frames(std::max(kSettleSeconds, kSettlePeriods / frequencyHz), sampleRate);
}

void ThdSweepPlan::Add(double frequencyHz, double levelDbfs)
{
    // The lead must be set before TotalFrames is read below, since the first step starts at its
    // end: frame 7200 at 48000 Hz.
    if (m_steps.empty()) {
        m_lead.frequencyHz = frequencyHz;
        m_lead.levelDbfs = std::max(levelDbfs, kLeadDbfs);
        m_lead.start = Frames(kPrerollSeconds, m_dSampleRate);
        m_lead.length = Frames(kLeadSeconds, m_dSampleRate);
        m_lead.settle = m_lead.length;
    }
    ThdSweepStep step;
    step.frequencyHz = frequencyHz;
    step.levelDbfs = levelDbfs;
    step.start = TotalFrames();
    step.settle = SettleFor(frequencyHz, m_dSampleRate);
    step.window = WindowFor(frequencyHz, m_dSampleRate);
    step.length = step.settle + 2 * m_nGuard + step.window;
    m_steps.push_back(step);
}

ThdSweepPlan ThdSweepPlan::Frequencies(const FrequencySweep& sweep, double sampleRate)
{
    ThdSweepPlan plan(Kind::Frequency, sampleRate);
    const int count = FrequencyCount(sweep.fromHz, sweep.toHz, sweep.stepsPerOctave);
    for (int k = 0; k < count; ++k) {
        // Sharing out the whole ratio makes the last step land on toHz; a single step would divide
        // 0 by 0.
        const double share = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
        plan.Add(sweep.fromHz * std::pow(sweep.toHz / sweep.fromHz, share), sweep.levelDbfs);
    }
    return plan;
}

ThdSweepPlan ThdSweepPlan::Levels(const LevelSweep& sweep, double sampleRate)
{
    ThdSweepPlan plan(Kind::Level, sampleRate);
    const int count = LevelCount(sweep.fromDbfs, sweep.toDbfs, sweep.stepDb);
    // The allowance in LevelCount can let the last level pass toDbfs slightly, hence the limit.
    for (int k = 0; k < count; ++k)
        plan.Add(sweep.frequencyHz, std::min(sweep.toDbfs, sweep.fromDbfs + k * sweep.stepDb));
    return plan;
}

size_t ThdSweepPlan::TotalFrames() const
{
    return m_steps.empty() ? m_lead.start + m_lead.length : m_steps.back().start + m_steps.back().length;
}
