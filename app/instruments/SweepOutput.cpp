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
    // nFrames frames in the format's bytes: the sweep's samples rounded to
    // its steps (16 or 24 bits; float as they are), the same on both
    // channels.
    void Fill(void* pFrames, int nFrames, SampleFormat format)
    {
        std::lock_guard lock(mutex);
        if (armed) {
            armed = false;
            sweepFrame = static_cast<int64_t>(frames);
        }
        const std::vector<double>* s = sweep ? &sweep->Samples() : nullptr;
        const double step = StepIn16BitSteps(format);
        const size_t bytes = BytesPerSample(format);
        auto* p = static_cast<char*>(pFrames);
        for (int i = 0; i < nFrames; ++i) {
            double v = 0;
            if (s != nullptr && played < s->size()) {
                v = (*s)[played++] * 32768.0;
                if (step > 0)
                    v = std::round(v / step) * step;
            }
            EncodeSample(v, format, p);
            EncodeSample(v, format, p + bytes);
            p += 2 * bytes;
        }
        frames += static_cast<uint64_t>(nFrames);
    }
};

MMRESULT CSweepOutput::Start(int nRate, std::shared_ptr<const LogSweep> sweep, const std::string& device,
                             SampleFormat format)
{
    Close();
    auto pSignal = std::make_shared<Signal>();
    pSignal->Arm(std::move(sweep));
    const MMRESULT r = m_stream.Start(nRate, device, format, [pSignal](void* pFrames, int nFrames, SampleFormat f) {
        pSignal->Fill(pFrames, nFrames, f);
    });
    if (r != MMSYSERR_NOERROR)
        return r;
    m_pSignal = std::move(pSignal);
    m_nRate = nRate;
    m_device = device;
    m_format = format;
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
    m_device.clear();
}

uint64_t CSweepOutput::FramesHanded() const
{
    if (!m_pSignal)
        return 0;
    std::lock_guard lock(m_pSignal->mutex);
    return m_pSignal->frames;
}
