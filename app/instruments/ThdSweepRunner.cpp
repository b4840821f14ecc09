// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ThdSweepRunner.h"

#include <algorithm>

MMRESULT CThdSweepRunner::Start(const ThdSweepPlan& plan, const std::string& device, SampleFormat format, int channel,
                                std::function<void(const ThdSweepPoint&)> onPoint)
{
    Stop();
    m_pSource = std::make_shared<ThdSweepSource>(plan);
    m_pCapture = std::make_unique<ThdSweepCapture>(plan, channel, std::move(onPoint));
    // The fill holds its own reference, so the source lives as long as the stream may call it,
    // even after m_pSource is replaced.
    std::shared_ptr<ThdSweepSource> source = m_pSource;
    const MMRESULT result = m_stream.Start(static_cast<int>(plan.SampleRate()), device, format,
                                           [source](void* pFrames, int nFrames, SampleFormat f) {
                                               source->Fill(pFrames, static_cast<size_t>(nFrames), f);
                                           });
    m_state = result == MMSYSERR_NOERROR ? State::Running : State::Idle;
    if (result != MMSYSERR_NOERROR)
        m_stream.Stop();
    return result;
}

void CThdSweepRunner::Take(const InputBuffer& buffer)
{
    if (m_state != State::Running || buffer.nSide != AUDIO_DIR_RECORD || buffer.pFrames == nullptr)
        return;
    // The plan's steps are laid out in frames at its own rate, so buffers at another rate cannot
    // be measured against it.
    if (buffer.nRate != static_cast<int>(m_pCapture->Plan().SampleRate())) {
        End(State::RateMismatch);
        return;
    }
    // True means that the capture wants more buffers; on false its state says why it ended, and
    // whatever is neither overload nor a missing onset counts as done.
    if (m_pCapture->Add(buffer.pFrames, static_cast<size_t>(buffer.nFrames)))
        return;
    switch (m_pCapture->GetState()) {
    case ThdSweepCapture::State::Overload:
        End(State::Overload);
        break;
    case ThdSweepCapture::State::NoOnset:
        End(State::NoOnset);
        break;
    default:
        End(State::Done);
        break;
    }
}

void CThdSweepRunner::Stop()
{
    // A sweep that ended by itself keeps its state, such as Done or Overload. The capture is kept
    // as well, so Result still gives the points.
    if (m_state == State::Running)
        End(State::Stopped);
}

void CThdSweepRunner::End(State state)
{
    // Silence at once, before the stream's queued buffers drain.
    if (m_pSource)
        m_pSource->Stop();
    m_stream.Stop();
    m_state = state;
}

double CThdSweepRunner::Progress() const
{
    if (!m_pCapture)
        return 0;
    if (m_pCapture->Finished())
        return 1;
    // Zero frames needed gives 0 rather than a division by zero; 24000 seen of 96000 gives 0.25,
    // and a surplus is capped at 1.
    const size_t needed = m_pCapture->FramesNeeded();
    if (needed == 0)
        return 0;
    return std::min(1.0, static_cast<double>(m_pCapture->FramesSeen()) / static_cast<double>(needed));
}
