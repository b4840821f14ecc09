// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation window's engine, without the window (CImdWnd drives
// it on the user-interface thread with every buffer of the measured input,
// the tests drive it on their own): skips what the input still holds from
// before the two tones came back, cuts the measured channel into windows of
// ToneAnalyzer::WindowFor samples one after another, analyses each as it
// fills (Intermodulation, the command line's analysis) and combines the
// newest kAveraged (Intermodulation::Combine), so that the figures follow a
// change of the circuit within a few seconds.
//
// One window's analysis costs one transform of 65536 points at 48000 Hz
// (0.3 ms, bench/bench_imd.cpp), once every 1.37 s: it runs where the
// buffer comes.
#pragma once

#include "analysis/Intermodulation.h"

#include <cstddef>
#include <deque>
#include <vector>

class CImdMeter {
  public:
    // What the input holds back after the tones start: the output's queue,
    // the input's own and a circuit's settling.
    static constexpr double kSettleSeconds = 0.5;
    static constexpr int kAveraged = 4;

    // Measures settings on frames at nRate Hz, channel nChannel (0 left, 1
    // right) from the next Add on. Ok, or what keeps the settings from being
    // measured at that rate (Intermodulation::Check), when it does not start.
    ImdStatus Start(const ImdSettings& settings, int nRate, int nChannel);
    void Stop();
    bool Running() const { return m_nRate > 0; }
    int Rate() const { return m_nRate; }
    int Channel() const { return m_nChannel; }
    const ImdSettings& Settings() const { return m_settings; }

    // Takes nFrames interleaved stereo frames in 16-bit steps (full scale
    // +-32768); true when a window was analysed on the way and Report() is
    // new.
    bool Add(const float* pFrames, size_t nFrames);
    // The newest kAveraged windows combined; no figures before the first.
    const ImdReport& Report() const { return m_report; }
    // Windows analysed since Start.
    int Windows() const { return m_nWindows; }
    // The samples of the newest window analysed (fractions of full scale),
    // for a picture of its spectrum; empty before the first.
    const std::vector<float>& LastWindow() const { return m_last; }

  private:
    Intermodulation m_imd;
    ImdSettings m_settings;
    int m_nRate = 0; // 0: stopped
    int m_nChannel = 0;
    size_t m_nSkip = 0; // frames still to skip
    std::vector<float> m_window;
    std::vector<float> m_last;
    size_t m_nFilled = 0;
    std::deque<ImdReport> m_recent;
    ImdReport m_report;
    int m_nWindows = 0;
};
