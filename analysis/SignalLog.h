// SPDX-License-Identifier: GPL-3.0-or-later
// The engine of a log ("记录", `soundlab --log`): takes the measured input's
// frames as they come and makes one LogRow at the end of every interval of
// captured time (not of the clock, so that the rows stay evenly spaced in
// the signal however late the buffers arrive). A row holds:
// - the levels of both channels over that interval (MeasureLevels of each
//   buffer, their powers summed), and whether a sample hit full scale;
// - the frequency as the "测量" tab's counter reads it: the whole analysis
//   of the newest window, then the newest three quarters of a second read
//   at that tone's bin (ToneAnalyzer::FrequencyNear), else analysed afresh;
//   given once the window held spans at least half of
//   ToneAnalyzer::WindowFor (0.68 s, where the 0.01 Hz accuracy holds), and
//   in ppm of the first frequency so given;
// - THD+N and THD of the channel measured over the newest window, up to
//   ToneAnalyzer::WindowFor(rate) frames (1.37 s).
// Memory is fixed at Start: one window of history and one of work, whatever
// the log's length. LogRun drives it on the command line's main thread, the
// log window on the user-interface thread; one thread per object.
//
// Accuracy (held by tests/analysis/test_signal_log.cpp against a tone
// through a known transfer, at 44.1 to 192 kHz and intervals of 0.25 to 2 s):
// - frequency within 0.01 Hz of a steady tone (ToneAnalyzer's), so within
//   10 ppm at 1 kHz, and a shift read within 0.75 s of it;
// - levels within 0.05 dB of the interval's true RMS;
// - THD+N within 0.2 dB and THD within 0.1 dB of the transfer's, well above
//   the noise (ToneAnalyzer's limits).
#pragma once

#include "analysis/Calibration.h"
#include "analysis/LogRow.h"
#include "analysis/SampleHistory.h"
#include "analysis/ToneAnalyzer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SignalLog {
  public:
    static constexpr double kMinIntervalSeconds = 0.25;
    static constexpr double kMaxIntervalSeconds = 60;

    struct Settings {
        double intervalSeconds = 1; // kMinIntervalSeconds to kMaxIntervalSeconds
        int channel = 0;            // measured for frequency and distortion: 0 left, 1 right
        Calibration calibration;    // of the input at the rate logged, for the volts
    };
    using RowSink = std::function<void(const LogRow&)>;

    SignalLog();
    // Starts a new log of frames at nRate Hz: no rows yet, no reference
    // frequency.
    void Start(const Settings& settings, unsigned nRate);
    // Takes nFrames interleaved stereo frames in 16-bit steps (full scale
    // +-32768) and hands onRow every row completed within them, in order.
    void Push(const float* pFrames, size_t nFrames, const RowSink& onRow);

    // Rows made since Start.
    long Rows() const { return m_nRows; }
    // Frames in one interval at the rate logged.
    size_t IntervalFrames() const { return m_nIntervalFrames; }
    unsigned Rate() const { return m_nRate; }

  private:
    LogRow MakeRow();
    // The frequency as the tab's counter reads it from the newest nWindow
    // samples in m_window, which report was made of.
    double CounterFrequency(const ToneReport& report, int nWindow);

    Settings m_settings;
    unsigned m_nRate = 0;
    size_t m_nIntervalFrames = 0;
    std::unique_ptr<SampleHistory> m_pHistory; // ToneAnalyzer::WindowFor(rate) frames
    std::vector<float> m_window;               // as long, one channel, fractions of full scale
    std::unique_ptr<ToneAnalyzer> m_pAnalyzer;
    // The interval so far: frames, the power summed per channel (in 16-bit
    // steps squared, times frames) and a sample at full scale.
    size_t m_nFramesInInterval = 0;
    double m_sumSquares[2] = {0, 0};
    bool m_bOverload = false;
    long m_nRows = 0;
    double m_dReferenceHz = 0; // the first frequency given; 0 before
};
