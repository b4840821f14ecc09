// SPDX-License-Identifier: GPL-3.0-or-later
// What the frequency response window says of a result: the status line
// (latency, SNR, or why there are no figures and what to check) and the dB
// scale of its plot. Plain functions of the result, which the window calls
// on the user-interface thread.
#pragma once

#include "analysis/SweepResponse.h"
#include "platform/core/CString.h"

#include <vector>

class CResponseReadout {
  public:
    // Another tone the program played during the sweep, which reaches the
    // input beside it: the "测量" tab's test tone or the control panel's.
    enum class OtherTone { None, TestTone, PanelTone };

    // The status line of a result r measured at nRate Hz; bAgainstRight:
    // referenced to the other input channel; bDivided: a stored reference is
    // divided out of it; other: the tone that played beside the sweep, named
    // when the sweep was too weak; nChannel: the channel measured (0 left, 1
    // right), the other being the reference.
    static CString ResultText(const ResponseResult& r, bool bAgainstRight, bool bDivided, int nRate,
                              OtherTone other = OtherTone::None, int nChannel = 0);
    // "左声道" or "右声道".
    static const char* ChannelName(int nChannel) { return nChannel == 1 ? "右声道" : "左声道"; }
    // The plot's scale around the magnitude (and the harmonics with
    // bDistortion): whole 10 dB steps above the highest and below the
    // lowest, 40 to 160 dB. False when no point has a figure.
    static bool Scale(const std::vector<ResponsePoint>& points, bool bDistortion, double& rTop, double& rRange);
};
