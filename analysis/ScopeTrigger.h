// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's trigger: finds where one channel of a stereo stream
// crosses a level, rising or falling, to a fraction of a sample, so that a
// steady tone starts each sweep at the same point of its cycle and stands
// still on screen. The oscilloscope window scans every buffer it receives,
// in order, and asks for the newest crossing around which a whole sweep is
// held. User-interface thread only.
//
// A crossing counts only after the signal has been beyond the level by the
// hysteresis on the other side (below it for a rising trigger), so noise
// riding on a slow edge triggers once, not at every wiggle. Where the
// crossing lies between two samples is found on the cubic through the four
// samples around it, which holds a tone's crossing to well under a tenth of
// a sample up to a quarter of the sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

class ScopeTrigger {
  public:
    enum class Slope { Rising, Falling };

    struct Settings {
        int channel = 0; // 0 left, 1 right
        Slope slope = Slope::Rising;
        double level = 0.0;       // fraction of full scale
        double hysteresis = 0.01; // fraction of full scale, at least 0
    };

    void SetSettings(const Settings& s);
    const Settings& GetSettings() const { return m_settings; }
    // The stream starts again from frame 0: forgets the crossings and the
    // samples before.
    void Reset();

    // The next nFrames interleaved stereo frames of the stream: 16-bit
    // ones, or floats in 16-bit steps.
    void Scan(const int16_t* pFrames, size_t nFrames);
    void Scan(const float* pFrames, size_t nFrames);
    // Frames scanned since the last Reset.
    uint64_t Scanned() const { return m_nScanned; }

    // The newest crossing t (in frames since the last Reset, with its
    // fraction) with t - dBefore >= nOldest and t + dAfter <= Scanned():
    // the newest sweep that is whole in a history holding frames from
    // nOldest on. Crossings older than that history are forgotten.
    std::optional<double> Newest(double dBefore, double dAfter, uint64_t nOldest);
    // The first crossing after dAfterPos whose sweep is whole in the
    // history, as Newest counts: a single sweep shows the first event after
    // it was armed, not a later one.
    std::optional<double> First(double dBefore, double dAfter, uint64_t nOldest, double dAfterPos) const;
    // Crossings held now, oldest first (for tests).
    const std::deque<double>& Crossings() const { return m_crossings; }

  private:
    template <class Sample> void ScanFrames(const Sample* pFrames, size_t nFrames);
    void Take(double x);
    // Records the crossing between m_last[1] and m_last[2], sign and level
    // as Take has them.
    void Cross(double sign, double level);

    Settings m_settings;
    uint64_t m_nScanned = 0;
    // The last four samples of the trigger channel, newest last; m_nHeld of
    // them are real.
    double m_last[4] = {};
    int m_nHeld = 0;
    bool m_bArmed = false;
    std::deque<double> m_crossings;
};
