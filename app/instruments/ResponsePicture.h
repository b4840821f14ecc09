// SPDX-License-Identifier: GPL-3.0-or-later
// The picture the frequency response window exports ("PNG…"): its Bode plot
// as the view drew it, with a caption strip under the plot that says what was
// measured (the read-out's latency and SNR as the window shows them, the
// sweep's level, the date and time of the measurement), so that a picture
// saved on its own still says it; the same figures go into the PNG's text
// chunks for programs to read. CResponseWnd calls it from its PNG export, on
// the user-interface thread.
#pragma once

#include "analysis/SweepResponse.h"
#include "platform/core/CString.h"
#include "platform/wnd/WindowPng.h"

#include <chrono>
#include <string>
#include <vector>

class CResponseView;

class CResponsePicture {
  public:
    // What was measured: the result shown and how it came about.
    struct Facts {
        CString readout;                                // the window's read-out of the result, lines split by '\n'
        ResponseResult result;                          // as shown (a stored reference divided out)
        int rate = 0;                                   // of the recording, Hz
        double levelDbfs = 0;                           // of the sweep played
        std::chrono::system_clock::time_point measured; // when the sweep was recorded
    };

    // The caption's lines: the read-out's, then the sweep's level and the
    // time of the measurement (local time).
    static std::vector<CString> CaptionLines(const Facts& facts);
    // The text chunks: the figures as plain numbers under English keywords
    // (latency in ms and samples, sample rate, SNR, sweep level, the time in
    // ISO 8601) and the caption as the description.
    static PngTexts Texts(const Facts& facts);
    // The view's picture with the caption strip under it (in the plot's
    // colours, the lines wrapped to its width), as PNG bytes with the text
    // chunks; false when the view has no picture.
    static bool Render(CResponseView& view, const Facts& facts, std::string* pPng);
};
