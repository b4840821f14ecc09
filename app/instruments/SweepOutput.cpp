// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SweepOutput.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

// What the stream plays, filled on the device's thread: silence, or a sweep
// from the first frame of the buffer after it was armed.
struct CSweepOutput::Signal {
    std::mutex mutex;
    std::shared_ptr<const LogSweep> sweep;
    bool armed = false;
    size_t played = 0;
    uint64_t frames = 0;     // frames handed to the stream so far
    int64_t sweepFrame = -1; // the sweep's first frame among them; -1: not begun

    void Arm(std::shared_ptr<const LogSweep> p)
    {
        std::lock_guard lock(mutex);
        sweep = std::move(p);
        armed = true;
        played = 0;
        sweepFrame = -1;
    }
    int64_t Disarm()
    {
        std::lock_guard lock(mutex);
        sweep.reset();
        armed = false;
        return sweepFrame;
    }
    void Fill(int16_t* pFrames, int nFrames)
    {
        std::lock_guard lock(mutex);
        if (armed) {
            armed = false;
            sweepFrame = static_cast<int64_t>(frames);
        }
        const std::vector<double>* s = sweep ? &sweep->Samples() : nullptr;
        for (int i = 0; i < nFrames; ++i) {
            int16_t v = 0;
            if (s != nullptr && played < s->size())
                v = static_cast<int16_t>(std::clamp(std::lround((*s)[played++] * 32768.0), -32768L, 32767L));
            pFrames[2 * i] = v;
            pFrames[2 * i + 1] = v;
        }
        frames += static_cast<uint64_t>(nFrames);
    }
};

MMRESULT CSweepOutput::Start(int nRate, std::shared_ptr<const LogSweep> sweep)
{
    Close();
    auto pSignal = std::make_shared<Signal>();
    pSignal->Arm(std::move(sweep));
    const MMRESULT r =
        m_stream.Start(nRate, [pSignal](int16_t* pFrames, int nFrames) { pSignal->Fill(pFrames, nFrames); });
    if (r != MMSYSERR_NOERROR)
        return r;
    m_pSignal = std::move(pSignal);
    m_nRate = nRate;
    return r;
}

void CSweepOutput::Arm(std::shared_ptr<const LogSweep> sweep)
{
    if (m_pSignal)
        m_pSignal->Arm(std::move(sweep));
}

int64_t CSweepOutput::Disarm()
{
    return m_pSignal ? m_pSignal->Disarm() : -1;
}

void CSweepOutput::Close()
{
    m_stream.Stop();
    m_pSignal.reset();
    m_nRate = 0;
}

uint64_t CSweepOutput::FramesHanded() const
{
    if (!m_pSignal)
        return 0;
    std::lock_guard lock(m_pSignal->mutex);
    return m_pSignal->frames;
}
