// SPDX-License-Identifier: GPL-3.0-or-later
// Fractional-octave bands of IEC 61260-1 (1/1, 1/3, 1/6 and 1/12 octave) and
// their levels summed from a power spectrum: the numbers of the spectrum
// window's octave analyser. It takes the averaged power per bin of a
// windowed transform (DbSpectrum's Power()); BandLeq averages what it gives
// over time, and the tests hold it to the accuracy below.
//
// Bands: base-ten ratio G = 10^(3/10); exact mid-band frequencies
// fm = 1000 G^(x/b) for b = 1 and 3, 1000 G^((2x+1)/(2b)) for b = 6 and 12,
// edges fm G^(+-1/(2b)). They run from the first whose mid-band frequency is
// 10 Hz or more (1/1: 16 Hz, 1/3: 10 Hz) to the last whose upper edge lies at
// or below half the rate (at 44100 Hz the 1/3-octave 20 kHz band, reaching
// 22387 Hz, is left out). The labels of 1/1 and 1/3 are the standard's
// nominal frequencies (31.5, 63, 125 ... 16k; 20, 25, 31.5, 40 ... 20k);
// those of 1/6 and 1/12, which have none, are the exact frequencies rounded
// to three figures.
//
// Band shape: the ideal rectangle. Each bin stands for the strip of one bin
// width around its frequency; a bin that straddles an edge gives each band
// the share of its power that its strip overlaps. For a spectrum smooth over
// a bin this is exact; unlike a class-1 filter bank it lets nothing through
// beyond the edges, so a tone near an edge shares its power between the two
// bands by where its window's main lobe falls, and the two always add up to
// the tone. The weighting (A, C or Z) multiplies each bin by its gain at the
// bin's frequency.
//
// Levels are powers on the AES17 scale: a full-scale sine reads 1 (0 dBFS)
// in its band. The bins' sum is divided by the window's noise bandwidth in
// bins, which a tone's main lobe and a noise's bins both carry.
//
// Accuracy and resolution, through DbSpectrum's 7-term Blackman-Harris
// window (held by tests/analysis): a band holds its figures once it is
// kMinBinsPerBand (6) bins wide or more (FirstResolvedBand). There a steady
// tone at the mid-band frequency reads its level within 0.05 dB, its
// neighbours 25 dB lower or more, and more than 100 dB lower once the band is
// 12 bins wide (the window's main lobe, +-4 bins, then lies inside the band).
// Pink noise reads flat within 0.05 dB per 1/3-octave band there (the
// window's smearing of the 1/f slope and the split of edge bins), and within
// 0.3 dB in every band one bin wide or more, where tones no longer hold.
// Bands below the first resolved one are still given, but a tone there
// spreads into its neighbours: take a longer transform. For 1/3 octave from
// 20 Hz that is 65536 points at 48000 Hz (the 20 Hz band is 6.3 bins wide),
// 131072 at 96000 Hz and 262144 at 192000 Hz; DbSpectrum stops at 65536, so
// at the higher rates the caller makes the longer spectrum (FftwPlan) or
// starts the display at the first resolved band.
#pragma once

#include "analysis/BandWeighting.h"
#include "analysis/Calibration.h"

#include <cstddef>
#include <string>
#include <vector>

// The levels of one spectrum's bands.
struct BandLevels {
    std::vector<double> power; // per band, AES17 power (full-scale sine = 1)
    double overall = 0;        // weighted power from the lowest band's lower
                               // edge up to half the rate, AES17 power
};

class OctaveBands {
  public:
    enum class Fraction { Octave = 1, Third = 3, Sixth = 6, Twelfth = 12 };

    static constexpr double kLowestMidHz = 10.0;
    static constexpr double kMinBinsPerBand = 6.0;

    struct Band {
        int index = 0;        // x in the formulas above (1 kHz is x = 0 for b = 1, 3)
        double midHz = 0;     // exact mid-band frequency
        double lowHz = 0;     // lower edge
        double highHz = 0;    // upper edge
        double nominalHz = 0; // the label's value
        std::string label;    // "31.5", "1k", "12.5k"
    };

    // The bands of `fraction` at dSampleRate Hz (none for a rate that is not
    // positive and finite).
    OctaveBands(Fraction fraction, double dSampleRate);

    Fraction GetFraction() const { return m_fraction; }
    double SampleRate() const { return m_dRate; }
    const std::vector<Band>& Bands() const { return m_bands; }

    // Exact mid-band frequency of band x.
    static double MidHz(Fraction fraction, int x);
    // The standard's nominal frequency of band x for 1/1 and 1/3; the exact
    // one rounded to three significant figures for 1/6 and 1/12.
    static double NominalHz(Fraction fraction, int x);
    // A nominal frequency as a label: up to 999 Hz as is ("31.5"), above in
    // kHz ("1k", "12.5k").
    static std::string Label(double dNominalHz);

    // Index into Bands() of the first band that is kMinBinsPerBand bins wide
    // at dBinHz (bands widen with frequency, so all above it are too);
    // Bands().size() when none is.
    size_t FirstResolvedBand(double dBinHz) const;

    // Sums a power spectrum into the bands. power: the bins from 0 Hz to half
    // the rate (nBins = size / 2 + 1 of a transform at this rate, bin width
    // dBinHz), each on the scale of DbSpectrum::Power(); dEnbwBins: the
    // window's noise bandwidth in bins (DbSpectrum::NoiseBandwidthBins).
    // False, writing nothing, for a spectrum that does not span half this
    // rate, a bandwidth that is not positive, or a power that is negative or
    // not finite. Which bins make each band is worked out for the first
    // spectrum of a size and weighting and kept: one object per thread.
    bool Analyse(const std::vector<double>& power, double dBinHz, double dEnbwBins, Weighting w, BandLevels& out);

    // A band power as dBFS (AES17); -inf for 0.
    static double Dbfs(double dPower);
    // A band power as dBV at the input jack with the input's calibration;
    // NaN when the input is not calibrated.
    static double Dbv(double dPower, const Calibration& calibration);

  private:
    // Which bins each band sums, for the spectrum last analysed.
    struct Span {
        int first = 0;
        int last = -1;
        double firstShare = 1; // share of the first bin's strip in the band
        double lastShare = 1;  // the same of the last bin
    };
    void MakeLayout(size_t nBins, double dBinHz, Weighting w);
    Span SpanOf(double dLowHz, double dHighHz, double dBinHz, size_t nBins) const;
    double Sum(const std::vector<double>& power, const Span& span) const;

    Fraction m_fraction;
    double m_dRate;
    std::vector<Band> m_bands;
    // The layout is made once for a bin count, bin width and weighting.
    size_t m_nLayoutBins = 0;
    double m_dLayoutBinHz = 0;
    Weighting m_layoutWeighting = Weighting::Z;
    std::vector<Span> m_spans;
    Span m_overall;
    std::vector<double> m_gain; // weighting's power gain per bin
};
