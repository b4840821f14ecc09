// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ResponseReadout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// What else may be on the input, naming the tone that really played.
const char* OtherSoundText(CResponseReadout::OtherTone other)
{
    // The returned text carries on a sentence: ResultText puts it after "以及", so it has to read as
    // the last thing to check.
    switch (other) {
    case CResponseReadout::OtherTone::TestTone:
        return "输入上是否还有别的声音（“测量”页的测试音正在播放，请先停止测试音）。";
    case CResponseReadout::OtherTone::PanelTone:
        return "输入上是否还有别的声音（如正在播放的模拟音）。";
    case CResponseReadout::OtherTone::None:
        break;
    }
    return "输入上是否还有别的声音。";
}

} // namespace

CString CResponseReadout::ResultText(const ResponseResult& r, bool bAgainstRight, bool bDivided, int nRate,
                                     OtherTone other, int nChannel)
{
    const char* pszMeasured = ChannelName(nChannel);
    // Swaps 0 and 1, so nChannel must be one of the two; ChannelName takes anything but 1 as left.
    const char* pszReference = ChannelName(1 - nChannel);
    CString text;
    switch (r.status) {
    case ResponseResult::Status::TooWeak:
        // A good SNR here means the measured channel did hear the sweep, which leaves the
        // reference input as the one without signal.
        if (bAgainstRight && r.snrDb >= SweepResponse::kMinSnrDb)
            text.Format("信号太弱：%s（参考）没有收到扫频信号。请把输出直接接到%s输入。", pszReference, pszReference);
        else
            text.Format("信号太弱：扫频只高出噪声 %.1f dB。请检查电路是否接在输出和%s输入之间、是否通电，以及%s",
                        r.snrDb, pszMeasured, OtherSoundText(other));
        break;
    case ResponseResult::Status::Truncated:
        text.Format("扫频返回太晚，没有录完整（延迟超过 %.1f 秒？）。", SweepResponse::kMaxLatencySeconds);
        break;
    case ResponseResult::Status::Overload:
    case ResponseResult::Status::Ok: {
        // Rounded first, then + 0.0 turns a negative zero positive: -0.0004 ms rounds to -0.0 and
        // is shown as 0.000, not -0.000.
        const double dMs = std::round(r.latencyMs * 1000.0) / 1000.0 + 0.0;
        text.Format("延迟 %.3f ms（%.2f 个采样，%d Hz）　", dMs, r.latencySamples + 0.0, nRate);
        CString snr;
        // Over digital silence (a loop inside the computer) the noise is nil.
        if (std::isfinite(r.snrDb))
            snr.Format("信噪比 %.1f dB", r.snrDb);
        else
            snr = "信噪比 ∞";
        text += snr;
        if (bAgainstRight)
            text += CString("　（") + pszMeasured + " / " + pszReference + "）";
        if (bDivided)
            text += "　已除去参考";
        // Overload shares the path of Ok, so the figures still appear, with the warning on a line
        // of its own.
        if (r.status == ResponseResult::Status::Overload)
            text += "\n过载：输入达到满刻度，结果不可信。请降低电平或电路增益。";
        break;
    }
    }
    return text;
}

bool CResponseReadout::Scale(const std::vector<ResponsePoint>& points, bool bDistortion, double& rTop, double& rRange)
{
    // The scale from the figures shown: whole 10 dB steps above the highest
    // and below the lowest.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // Crossed on purpose: if no finite figure turns up, dMax stays below dMin and the test after
    // the loop returns false with rTop and rRange untouched.
    double dMax = -1e300, dMin = 1e300;
    for (const ResponsePoint& p : points) {
        // h2Db and h3Db are relative to the magnitude, so the sum is the level drawn: -3 dB with
        // h2Db -60 counts as -63. Harmonics not shown become NaN, which isfinite skips.
        for (double d : {p.magnitudeDb, bDistortion ? p.magnitudeDb + p.h2Db : kNone,
                         bDistortion ? p.magnitudeDb + p.h3Db : kNone}) {
            if (std::isfinite(d)) {
                dMax = std::max(dMax, d);
                dMin = std::min(dMin, d);
            }
        }
    }
    if (!(dMax >= dMin))
        return false;
    // The 1 dB margin keeps a curve off the edge: a highest point of -0.5 dB gives a top of 10,
    // not 0.
    rTop = 10.0 * std::ceil((dMax + 1.0) / 10.0);
    // With that top and a lowest point of -43 dB the bottom is -50 and the range 60. The clamp
    // moves only the bottom, as rTop is already set.
    rRange = std::clamp(rTop - 10.0 * std::floor((dMin - 1.0) / 10.0), 40.0, 160.0);
    return true;
}
