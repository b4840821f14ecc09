// SPDX-License-Identifier: GPL-3.0-or-later
// The equivalent continuous level (Leq) of octave-band levels: an energy
// average of successive spectra's band powers, each weighted by the time it
// stands for. The octave analyser adds every spectrum it sums into bands and
// shows Leq(); a set time makes it a Leq over that time (integration then
// stops and the result holds until Reset), no time runs it until Reset.
#pragma once

#include "analysis/OctaveBands.h"

class BandLeq {
  public:
    // dSeconds: the time to average over; 0 averages everything until Reset.
    explicit BandLeq(double dSeconds = 0);

    // A new time (0 or more) starts the average again. False, changing
    // nothing, for a negative time or one that is not finite.
    bool SetSeconds(double dSeconds);
    double GetSeconds() const { return m_dSeconds; }

    // Adds a spectrum's band powers standing for dSeconds of input (the
    // spectra's hop). Past the set time only the part of it that still fits
    // counts, and then nothing more. False, adding nothing, for a time that
    // is not positive, powers that are negative or not finite, or a band
    // count other than that of the spectra already added.
    bool Add(const BandLevels& levels, double dSeconds);

    // The time averaged so far, seconds.
    double Elapsed() const { return m_dElapsed; }
    // True once the set time is full (never with no set time).
    // (Within rounding: ten hops of 0.1 s fill 1 s.)
    bool Complete() const { return m_dSeconds > 0 && m_dElapsed >= m_dSeconds * (1 - 1e-12); }

    // The mean band powers and overall power over Elapsed() (AES17 power, as
    // OctaveBands gives them; OctaveBands::Dbfs makes levels); empty powers
    // before the first spectrum.
    BandLevels Leq() const;

    void Reset();

  private:
    double m_dSeconds = 0;
    double m_dElapsed = 0;
    BandLevels m_energy; // power times seconds, summed
};
