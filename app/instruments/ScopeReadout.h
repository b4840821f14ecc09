// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope window's texts: the headline over the trace (timebase,
// trigger, run state), the line of automatic measurements, made anew at
// most five times a second of signal (more often no one can read it, and
// every change lays the line out anew), and how its timebases and scales
// read in their lists. Values are in the unit the view shows each channel
// in (volts once calibrated, else fractions of full scale). The window
// (CScopeWnd) owns it and asks it on the user-interface thread.
#pragma once

#include "analysis/ScopeMeasure.h"
#include "platform/core/CString.h"
#include "views/ScopeView.h"

#include <cstdint>

class CScopeReadout {
  public:
    // "1 ms/格", "200 µs/格".
    static CString TimebaseText(double dSecondsPerDiv);
    // "0.2 FS/格", or in volts "500 mV/格".
    static CString ScaleText(double dPerDiv, bool bVolts);
    static const char* ChannelName(int nChannel);
    static const char* SlopeName(bool bFalling);
    static const char* ModeName(int nMode); // 0 auto, 1 normal, 2 single

    // What the headline says of the trigger; level in full scale.
    struct Trigger {
        int channel = 0;
        bool falling = false;
        double level = 0;
        int mode = 0; // as ModeName's
    };
    static constexpr int kSingleMode = 2;
    static CString Headline(const CScopeView& view, const Trigger& trigger, bool bRunning, bool bFreeRunning);

    // The measurements' line for nChannel after nSweeps sweeps, with
    // nTotal frames come at nRate Hz; the line made last when a new one is
    // not due yet (bNow makes it now).
    CString MeasureLine(const CScopeView& view, const ScopeMeasurements& m, int nChannel, int nSweeps, uint64_t nTotal,
                        int nRate, bool bNow);

  private:
    uint64_t m_nReadoutAt = 0;    // frames come when the line was made
    bool m_bMeasureShown = false; // the line holds a sweep's values
    CString m_strMeasure;
};
