// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ThdSweepCapture.h"

#include <cmath>

// Runs a state machine over single samples: Add picks one channel out of the stereo frames,
// AddSample first looks for the lead's onset and then fills m_window, and FinishStep turns a full
// window into a point and moves m_nStep on. The onset and the window starts are compared with
// m_nSeen, the index of the sample in hand, so frames must come in order and without gaps. An
// empty plan is Done at once, which keeps AddSample from indexing a step that does not exist.
ThdSweepCapture::ThdSweepCapture(ThdSweepPlan plan, int channel, std::function<void(const ThdSweepPoint&)> onPoint)
    : m_plan(std::move(plan)), m_nChannel(channel == 1 ? 1 : 0), m_onPoint(std::move(onPoint)),
      m_onsetPeak(static_cast<float>(std::ceil(32768.0 * std::pow(10.0, kOnsetPeakDbfs / 20.0)))),
      m_nMaxOnset(static_cast<size_t>(kMaxOnsetSeconds * m_plan.SampleRate())),
      m_nQuiet(static_cast<size_t>(std::ceil(kQuietSeconds * m_plan.SampleRate())))
{
    m_result.kind = m_plan.GetKind();
    if (m_plan.Steps().empty())
        m_state = State::Done;
}

std::optional<size_t> ThdSweepCapture::Latency() const
{
    if (m_nOnset == kUnknown)
        return std::nullopt;
    // Not below 0: the quiet before the onset may be noise that fell quiet
    // sooner than the opening silence came back.
    return m_nOnset > m_plan.Lead().start ? m_nOnset - m_plan.Lead().start : 0;
}

size_t ThdSweepCapture::FramesNeeded() const
{
    if (m_nOnset == kUnknown || m_plan.Steps().empty())
        return 0;
    const ThdSweepStep& last = m_plan.Steps().back();
    return *Latency() + last.start + last.WindowOffset(m_plan.Guard()) + last.window;
}

bool ThdSweepCapture::Add(const float* pFrames, size_t nFrames)
{
    for (size_t i = 0; i < nFrames && !Finished(); ++i, ++m_nSeen)
        AddSample(pFrames[2 * i + static_cast<size_t>(m_nChannel)]);
    return !Finished();
}

size_t ThdSweepCapture::WindowStart() const
{
    const ThdSweepStep& step = m_plan.Steps()[m_nStep];
    return *Latency() + step.start + step.WindowOffset(m_plan.Guard());
}

void ThdSweepCapture::AddSample(float sample)
{
    if (m_state == State::WaitingForOnset) {
        if (std::fabs(sample) < m_onsetPeak) {
            // Once quiet has been seen the run is no longer counted, so it stays at m_nQuiet and
            // the next loud sample is the onset.
            m_bQuietSeen = m_bQuietSeen || ++m_nQuietRun >= m_nQuiet;
        } else if (m_nQuietRun >= m_nQuiet) {
            m_nOnset = m_nSeen;
            m_state = State::Measuring;
            // Planned frequencies never fall, so the first window is the longest and one
            // reservation serves all steps.
            m_window.reserve(m_plan.Steps()[0].window);
            // Returning here keeps an onset on the last permitted frame from being turned into
            // NoOnset below.
            return;
        } else {
            m_nQuietRun = 0;
        }
        if (m_nSeen >= m_nMaxOnset)
            m_state = State::NoOnset;
        return;
    }
    if (m_nSeen < WindowStart())
        return;
    m_window.push_back(sample * (1.0f / 32768.0f));
    if (m_window.size() == m_plan.Steps()[m_nStep].window)
        FinishStep();
}

void ThdSweepCapture::FinishStep()
{
    const ThdSweepStep& step = m_plan.Steps()[m_nStep];
    const ToneReport report =
        m_analyzer.Analyze(m_window.data(), static_cast<int>(m_window.size()), m_plan.SampleRate());
    m_window.clear();
    m_result.points.push_back(ThdSweepPoint::From(step, report));
    const ThdSweepPoint& point = m_result.points.back();
    // The callback runs before the state changes, so GetState still says Measuring even for the
    // last point.
    if (m_onPoint)
        m_onPoint(point);
    if (point.status == ThdPointStatus::Overload)
        m_state = State::Overload;
    else if (++m_nStep == m_plan.Steps().size())
        m_state = State::Done;
}
