// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the "测量" tab's read-outs, from a tone's report and a
// channel's levels: the page (CMeasurePage) shows them as they come.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/ToneAnalyzer.h"
#include "platform/core/CString.h"

class ReadoutText {
  public:
    // A level with two decimals and its unit; -∞ below any number, "—" for
    // no number at all.
    static CString Db(double d, const char* pszUnit = " dB");
    // Volts with the prefix that keeps three figures or so (V, mV, µV).
    static CString Volts(double v, const char* pszUnit);
    // One channel's levels in dBFS, and in volts when the input is
    // calibrated and measured.
    static CString Level(const ChannelLevels& l, const Calibration& cal, bool bInputVolts);
    // H2 to H9 relative to the fundamental. A reading not clearly above what
    // the noise in a harmonic's lobe lets one see (ToneReport::harmonicFloorDb)
    // says only that the harmonic is below it.
    static CString Harmonics(const ToneReport& r);
    // Every harmonic above half the rate: there is no THD to read, not one
    // of 0 %.
    static CString Thd(const ToneReport& r);
    static CString Thdn(const ToneReport& r);
    // SNR, A-weighted SNR (20 Hz to 20 kHz) and SINAD, in dB.
    static CString Snr(const ToneReport& r);
    // What was measured where: the fundamental (or why there is none), the
    // side and rate, the measurement's floor, and whether the input is
    // calibrated. `pszWithheld`, when given, says why the window gives no
    // figures.
    static CString Status(const ToneReport& r, int nSide, int nRate, const Calibration& cal, const char* pszWithheld);
};
