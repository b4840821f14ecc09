// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ScopeReadout.h"

#include "platform/core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the oscilloscope's settings and measurements into the Chinese texts shown around the
// trace. The static functions work from their arguments alone, and Headline joins the names with a
// level converted to the view's unit. MeasureLine alone keeps state: it hands back the line it
// made last until enough frames have come, so its pace follows the signal and not the clock.
const char* const kChannelNames[] = {"左", "右"};
const char* const kSlopeNames[] = {"上升沿", "下降沿"};
const char* const kModeNames[] = {"自动", "常规", "单次"};

} // namespace

CString CScopeReadout::TimebaseText(double d)
{
    CString s;
    // The largest unit that gives at least 1 is taken: 0.002 reads as 2 ms, while 200e-6 fails
    // both tests and reads as 200 µs.
    if (d >= 1)
        s.Format("%g s/格", d);
    else if (d >= 1e-3)
        s.Format("%g ms/格", d * 1e3);
    else
        s.Format("%g µs/格", d * 1e6);
    return s;
}

CString CScopeReadout::ScaleText(double d, bool bVolts)
{
    CString s;
    if (!bVolts)
        s.Format("%g FS/格", d);
    else if (d >= 1)
        s.Format("%g V/格", d);
    else
        s.Format("%g mV/格", d * 1e3);
    return s;
}

const char* CScopeReadout::ChannelName(int nChannel)
{
    return kChannelNames[nChannel == 1 ? 1 : 0];
}

const char* CScopeReadout::SlopeName(bool bFalling)
{
    return kSlopeNames[bFalling ? 1 : 0];
}

const char* CScopeReadout::ModeName(int nMode)
{
    // A list without a selection gives -1, which reads as automatic.
    return kModeNames[std::clamp(nMode, 0, 2)];
}

CString CScopeReadout::Headline(const CScopeView& view, const Trigger& t, bool bRunning, bool bFreeRunning)
{
    CString head = TimebaseText(view.Timebase());
    CString trig;
    trig.Format("  触发：%s %s %.4g %s  %s", ChannelName(t.channel), SlopeName(t.falling),
                view.InUnit(t.channel, t.level), view.Unit(t.channel), ModeName(t.mode));
    head += trig;
    if (!bRunning)
        head += "  已停止";
    else if (t.mode == kSingleMode)
        // Armed: the one sweep comes with the next trigger.
        head += "  等待触发…";
    else if (bFreeRunning)
        head += "  未触发";
    return head;
}

CString CScopeReadout::MeasureLine(const CScopeView& view, const ScopeMeasurements& m, int nChannel, int nSweeps,
                                   uint64_t nTotal, int nRate, bool bNow)
{
    // The first sweep's values show at once.
    const bool bDue = bNow || !m_bMeasureShown || nTotal < m_nReadoutAt ||
                      nTotal - m_nReadoutAt >= static_cast<uint64_t>(std::max(1, nRate / 5));
    // At 48000 Hz a new line is due after 9600 frames; a total below the last mark means the count
    // started over.
    if (!bDue)
        return m_strMeasure;
    CString text;
    if (nSweeps == 0) {
        text = "没有信号";
    } else {
        const char* unit = view.Unit(nChannel);
        CString f = "—";
        if (std::isfinite(m.frequencyHz))
            f.Format("%.6g Hz", m.frequencyHz);
        text.Format("%s：频率 %s  周期 %s  Vpp %.4g %s  Vrms %.4g %s  平均 %.4g %s  上升时间 %s", ChannelName(nChannel),
                    f.GetString(), FormatSeconds(m.periodS).c_str(), view.InUnit(nChannel, m.vpp), unit,
                    view.InUnit(nChannel, m.vrms), unit, view.InUnit(nChannel, m.mean), unit,
                    FormatSeconds(m.riseTimeS).c_str());
    }
    m_nReadoutAt = nTotal;
    // Stays false while there is no sweep, so each call until the first one makes the line again.
    m_bMeasureShown = nSweeps > 0;
    m_strMeasure = text;
    return text;
}
