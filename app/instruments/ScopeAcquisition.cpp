// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ScopeAcquisition.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds of signal per picture: 21 pictures a second at most, so that a
// short buffer (or a high rate) does not draw more often than the eye needs.
constexpr double kPictureSeconds = 1.0 / 21;

} // namespace

void CScopeAcquisition::Restart()
{
    m_history.Clear();
    m_trigger.Reset();
    m_dLastTrigger = -1;
    m_nShownAt = 0;
}

void CScopeAcquisition::SetTrigger(const ScopeTrigger::Settings& s)
{
    const ScopeTrigger::Settings& old = m_trigger.GetSettings();
    if (old.channel != s.channel || old.slope != s.slope || old.level != s.level || old.hysteresis != s.hysteresis)
        m_trigger.SetSettings(s);
}

std::optional<CScopeAcquisition::Start> CScopeAcquisition::Push(const int16_t* pFrames, size_t nFrames, int nRate,
                                                                double dSpan, double dPosition, Mode mode)
{
    return PushFrames(pFrames, nFrames, nRate, dSpan, dPosition, mode);
}

std::optional<CScopeAcquisition::Start> CScopeAcquisition::Push(const float* pFrames, size_t nFrames, int nRate,
                                                                double dSpan, double dPosition, Mode mode)
{
    return PushFrames(pFrames, nFrames, nRate, dSpan, dPosition, mode);
}

template <class Sample>
std::optional<CScopeAcquisition::Start> CScopeAcquisition::PushFrames(const Sample* pFrames, size_t nFrames, int nRate,
                                                                      double dSpan, double dPosition, Mode mode)
{
    m_history.Push(pFrames, nFrames);
    m_trigger.Scan(pFrames, nFrames);
    const double pre = dPosition * dSpan;
    // Pictures at most kPictureSeconds apart in signal time, however short
    // the buffers: a credit of time that each picture spends.
    m_dPictureCredit = std::min(m_dPictureCredit + static_cast<double>(nFrames) / nRate, 2 * kPictureSeconds);
    const bool bSingle = mode == Mode::Single;
    const double before = pre + kMargin + 1, after = dSpan - pre + kMargin + 1;
    const std::optional<double> t = bSingle ? m_trigger.First(before, after, m_history.Oldest(), m_dLastTrigger)
                                            : m_trigger.Newest(before, after, m_history.Oldest());
    // A single sweep shows at once; it is the only one.
    if (t && *t > m_dLastTrigger && (bSingle || m_dPictureCredit >= kPictureSeconds)) {
        m_dPictureCredit = std::max(0.0, m_dPictureCredit - kPictureSeconds);
        m_dLastTrigger = *t;
        return Start{*t - pre, true};
    }
    // Auto: without a trigger for a sweep's time (and a tenth of a second),
    // the newest signal runs free.
    const double wait = std::max(dSpan, nRate / 10.0);
    if (mode == Mode::Auto && m_dPictureCredit >= kPictureSeconds &&
        static_cast<double>(m_history.Total() - m_nShownAt) >= wait) {
        m_dPictureCredit -= kPictureSeconds;
        const double held = static_cast<double>(m_history.Size());
        const double start = held >= dSpan + 2 * kMargin + 2
                                 ? static_cast<double>(m_history.Total()) - dSpan - kMargin - 1
                                 : static_cast<double>(m_history.Oldest() + kMargin);
        return Start{start, false};
    }
    return std::nullopt;
}

bool CScopeAcquisition::CutSweep(double dStart, double dSpan, Cut& rCut) const
{
    const auto first = static_cast<int64_t>(std::floor(dStart)) - kMargin;
    const int64_t oldest = static_cast<int64_t>(m_history.Oldest());
    const int64_t total = static_cast<int64_t>(m_history.Total());
    // Whatever of the sweep and its margins the history holds.
    const int64_t from = std::max(first, oldest);
    const int64_t to = std::min<int64_t>(first + static_cast<int64_t>(std::ceil(dSpan)) + 2 * kMargin + 2, total);
    if (to - from < 2)
        return false;
    const size_t n = static_cast<size_t>(to - from);
    for (int ch = 0; ch < 2; ++ch) {
        rCut.channels[ch].resize(n);
        m_history.Range(ch, static_cast<uint64_t>(from), n, rCut.channels[ch].data());
    }
    rCut.first = from;
    // The sweep itself, without the margins: what is measured and exported.
    rCut.sweepFrom = std::max<int64_t>(from, static_cast<int64_t>(std::ceil(dStart)));
    rCut.sweepTo = std::min<int64_t>(to, static_cast<int64_t>(std::floor(dStart + dSpan)) + 1);
    return true;
}
