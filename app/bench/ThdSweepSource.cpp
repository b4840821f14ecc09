// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bench/ThdSweepSource.h"

#include <algorithm>
#include <cstring>

// m_sine reads its rate from m_plan because plan has already been moved from; this needs m_plan
// declared before m_sine.
ThdSweepSource::ThdSweepSource(ThdSweepPlan plan) : m_plan(std::move(plan)), m_sine(m_plan.SampleRate())
{
    m_sine.SetFrequency(m_plan.Lead().frequencyHz);
    m_sine.SetLevel(m_plan.Lead().levelDbfs);
}

// Returns the frame where the current stretch ends, tuning m_sine first when that stretch is a
// step. m_nStep 0 is the lead, n is steps[n - 1].
size_t ThdSweepSource::Enter()
{
    const std::vector<ThdSweepStep>& steps = m_plan.Steps();
    if (m_nFrame < m_plan.Lead().start)
        return m_plan.Lead().start; // the opening silence
    while (m_nStep <= steps.size()) {
        const ThdSweepStep& step = m_nStep == 0 ? m_plan.Lead() : steps[m_nStep - 1];
        if (m_nFrame < step.start + step.length) {
            m_sine.SetFrequency(step.frequencyHz);
            m_sine.SetLevel(step.levelDbfs);
            return step.start + step.length;
        }
        ++m_nStep;
    }
    return m_plan.TotalFrames();
}

void ThdSweepSource::Fill(void* pFrames, size_t nFrames, SampleFormat format)
{
    const size_t frameBytes = 2 * BytesPerSample(format);
    auto* p = static_cast<char*>(pFrames);
    size_t left = nFrames;
    while (left > 0) {
        // Once stopped, end equals m_nFrame, so the rest of the buffer becomes silence.
        const size_t end = m_bStopped.load() ? m_nFrame : Enter();
        if (end <= m_nFrame || m_nFrame < m_plan.Lead().start) {
            // Zero bytes are silence in every format.
            const size_t quiet = end <= m_nFrame ? left : std::min(left, end - m_nFrame);
            std::memset(p, 0, quiet * frameBytes);
            p += quiet * frameBytes;
            m_nFrame += quiet;
            left -= quiet;
            continue;
        }
        // Never crosses a step's end, so the sine is retuned on the exact frame: with 100 frames
        // left and 30 to the end, 30 are filled before Enter runs again.
        const size_t chunk = std::min(left, end - m_nFrame);
        m_sine.FillStereo(p, chunk, format);
        p += chunk * frameBytes;
        m_nFrame += chunk;
        left -= chunk;
    }
    m_nPlayed.store(m_nFrame);
}
