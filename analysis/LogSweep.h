// SPDX-License-Identifier: GPL-3.0-or-later
// The test signal of the frequency response measurement: an exponential sine
// sweep (its frequency rises by the same ratio in equal times) between a
// moment of silence before it and a tail of silence after it, for the
// system's latency and its decay. The sweep starts an octave below the lowest
// frequency to be reported and ends a little above the highest, so that the
// reported band stays clear of the sweep's fades. SweepResponse deconvolves
// what came back by exactly these samples; the command line's response
// measurement (ResponseRun) plays them.
//
// Levels follow AES17: the sweep's steady part has the peak of a 0 dBFS sine
// when levelDbfs is 0. Samples are fractions of full scale, rounded to 16
// bits with triangular dither of one step (what the card is sent). At the
// defaults the whole signal lasts 2.5 s.
#pragma once

#include <cstddef>
#include <vector>

class LogSweep {
  public:
    struct Settings {
        double sampleRate = 48000;
        double fromHz = 20;    // lowest frequency reported
        double toHz = 20000;   // highest frequency reported (at most kMaxFraction of the rate)
        double levelDbfs = -6; // AES17
        double sweepSeconds = 2.0;
        // Silence before the sweep: the noise it is measured against, and room
        // for a recording that starts after the sweep has begun to play (half
        // of it; see SweepResponse).
        double leadSeconds = 0.2;
        double tailSeconds = 0.3; // silence after it
    };
    // The sweep ends at most at this fraction of the sample rate.
    static constexpr double kMaxFraction = 0.45;

    // Settings out of range are brought into it: fromHz at least 1 Hz, toHz
    // at most kMaxFraction of the rate and at least an octave above fromHz,
    // levelDbfs at most 0, the times at least 0.5 s, 0.05 s and 0.
    explicit LogSweep(const Settings& settings);

    const Settings& GetSettings() const { return m_settings; }
    // The sweep's own band: an octave below fromHz to toHz * 1.12, capped at
    // kMaxFraction of the rate.
    double StartHz() const { return m_dStartHz; }
    double EndHz() const { return m_dEndHz; }
    // Lead, sweep and tail, fractions of full scale, 16-bit values.
    const std::vector<double>& Samples() const { return m_samples; }
    size_t LeadSamples() const { return m_nLead; }
    size_t SweepSamples() const { return m_nSweep; }
    // How far ahead of the linear impulse response the k-th harmonic's lies
    // after deconvolution, in samples: the sweep's time to rise k times in
    // frequency (L ln k).
    double HarmonicAdvance(int k) const;

  private:
    Settings m_settings;
    double m_dStartHz = 0, m_dEndHz = 0;
    double m_dRiseSeconds = 0; // L: the sweep's frequency grows by e in this time
    size_t m_nLead = 0, m_nSweep = 0;
    std::vector<double> m_samples;
};
