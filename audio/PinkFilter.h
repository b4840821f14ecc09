// SPDX-License-Identifier: GPL-3.0-or-later
// The filter that turns white noise into pink: power falling 3.01 dB an
// octave (1/f) at any rate, within 0.02 dB of the line from 10 Hz to 0.92
// of half the rate (20 kHz at 44100 Hz). NoiseSource runs one per channel on
// the audio thread; it is made on the user-interface thread (its design
// takes a few milliseconds).
//
// Design: a real pole and zero per section, three sections an octave, from
// 1 Hz up past half the rate. A section's power response depends on the
// frequency only through sin(w/2) (|1 - a e^-iw|^2 = (1-a)^2 + 4a sin^2(w/2)),
// so the ladder makes power proportional to 1/sin(w/2) without the warping
// of an analog design; a short symmetric FIR then multiplies by
// sin(w/2)/(w/2), which turns 1/sin(w/2) into 1/w up to near half the rate.
// Below 1 Hz the power levels off, so the output's RMS is finite: it is
// scaled to the input's.
#pragma once

#include <array>
#include <vector>

class PinkFilter {
  public:
    explicit PinkFilter(double dRate);

    // The next output for the next white input.
    double Next(double white);
    // Back to rest.
    void Reset();

    // The power response at w radians a sample (0 < w < pi), against the
    // input's, from the coefficients: what the output's spectrum is.
    double Power(double w) const;

    static constexpr int kFirHalf = 12; // taps each side of the centre

  private:
    struct Section {
        double zero = 0, pole = 0;
        double x1 = 0, y1 = 0; // the previous input and output
    };
    double LadderPower(double w) const;
    double FirGain(double w) const;

    std::vector<Section> m_sections;
    std::array<double, kFirHalf + 1> m_fir{}; // centre tap first
    std::array<double, 2 * kFirHalf + 1> m_history{};
    int m_nAt = 0;
    double m_dScale = 1;
};
