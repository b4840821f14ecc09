// SPDX-License-Identifier: GPL-3.0-or-later
// The dB spectrum of one channel for the spectrum analyser window: the level
// of every bin of a windowed transform in dBFS, with averaging, peak hold and
// the strongest peak. Plain code on plain samples; CSpectrumWnd calls it for
// each buffer the measurement page hands on, the benchmark and the tests call
// it directly.
//
// Conventions:
// - Samples are fractions of full scale (a 16-bit sample s is s / 32768.0).
// - dBFS follows AES17: a full-scale sine whose frequency falls on a bin
//   reads 0 dBFS on that bin, whatever the window (the window's coherent
//   gain is divided out). Noise therefore reads per bin, lower by the
//   window's noise bandwidth in bins (Hann 1.5, Blackman-Harris 7-term 2.63,
//   flat-top 3.81), which NoiseBandwidthBins gives. DC reads as a level of
//   20 log10(|dc| sqrt(2)), as the measurement page's DC does.
//
// Accuracy (held by tests/analysis against analytic values):
// - Flat-top window: a steady tone's level within 0.02 dB wherever it falls
//   between bins. Hann loses up to 1.42 dB between bins, Blackman-Harris up
//   to 0.83 dB.
// - Peak frequency: within 0.05 bin for a steady tone 10 bins or more from DC
//   and from half the rate (Gaussian interpolation of the strongest bin and
//   from the newest transform by frequency reassignment at the averaged
//   spectrum's strongest bin).
// - Averaging white noise over N transforms: each bin's mean power has a
//   relative spread of 1/sqrt(N) (linear), sqrt(a / (2 - a)) once settled
//   (exponential with factor a), 1 with no averaging (5.6 dB).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class DbSpectrum {
  public:
    static constexpr int kMinSize = 1024;
    static constexpr int kMaxSize = 65536;

    enum class Window { Hann, BlackmanHarris7, FlatTop };
    enum class Averaging {
        None,        // every update shows the newest transform alone
        Exponential, // power = power + factor * (new - power)
        Linear,      // mean power of the transforms so far until there are
                     // `count` of them; then each new one weighs 1 / count,
                     // so memory stays one spectrum at any count
    };

    struct Settings {
        int size = 8192; // transform length, a power of two kMinSize..kMaxSize
        Window window = Window::BlackmanHarris7;
        Averaging averaging = Averaging::None;
        double factor = 0.25; // exponential: weight of the newest, (0, 1]
        int count = 8;        // linear: transforms averaged, 1..1000
        bool peakHold = false;
    };

    DbSpectrum();
    ~DbSpectrum();
    DbSpectrum(const DbSpectrum&) = delete;
    DbSpectrum& operator=(const DbSpectrum&) = delete;

    // New settings clear the averages and the held peaks. False, changing
    // nothing, for settings outside the ranges above.
    bool SetSettings(const Settings& s);
    const Settings& GetSettings() const { return m_settings; }
    // Forgets the averages and the held peaks.
    void Reset();

    // Adds one transform of the newest Size() samples. pSamples: exactly
    // GetSettings().size samples, oldest first; dSampleRate in Hz. False,
    // changing nothing, for a null pointer, a rate that is not positive or a
    // sample that is not finite. A new rate clears the averages.
    bool Update(const float* pSamples, double dSampleRate);

    // Transforms added since the last reset.
    int Updates() const { return m_nUpdates; }
    // Bins of the spectrum: size / 2 + 1, from 0 Hz to half the rate.
    int Bins() const { return m_settings.size / 2 + 1; }
    double SampleRate() const { return m_dRate; }
    double BinHz() const { return m_dRate > 0 ? m_dRate / m_settings.size : 0.0; }
    // The averaged level of each bin, dBFS; -inf for exact silence; empty
    // before the first update. Made from Power() on the first call after an
    // update, so an update nobody reads costs no logarithms; a caller that
    // needs only some bins can take Power() and ToDb() the bins it uses.
    const std::vector<double>& Levels() const;
    // The highest level each bin has read since the last reset, dBFS
    // (filled only with peak hold on), made as Levels() is.
    const std::vector<double>& Held() const;
    // The averaged power of each bin, the level as 10^(dBFS / 10): a
    // full-scale sine on a bin is 1; empty before the first update.
    const std::vector<double>& Power() const;
    // The highest power each bin has held since the last reset (filled only
    // with peak hold on).
    const std::vector<double>& HeldPower() const;
    // A power above as dBFS: 10 log10(p), -inf for 0. Levels()[k] is
    // ToDb(Power()[k]).
    static double ToDb(double dPower);

    struct Peak {
        bool found = false;     // false for silence or before the first update
        int bin = 0;            // strongest bin, DC excluded
        double frequencyHz = 0; // interpolated between bins
        double dbfs = 0;        // the bin's averaged level
    };
    // The strongest peak of the averaged spectrum (bins 1 to Bins() - 1).
    Peak StrongestPeak() const;

    // The window's equivalent noise bandwidth in bins (Hann 1.5): white
    // noise of mean square p (fraction of full scale squared) reads
    // 10 log10(4 p enbw / size) dBFS on average in each bin but DC and half
    // the rate.
    static double NoiseBandwidthBins(Window w);

    // The lowest level (dBFS) a bin of input with nBits of resolution states;
    // below it a bin reads as this floor, marked as such. The input's
    // rounding noise (steps of 2^(1 - nBits) of full scale, mean square
    // step^2 / 12) reads at the least in the longest transform with Hann's
    // narrow noise bandwidth: -141.5 dBFS a bin for 16 bits. The floor lies
    // 40 dB under that, where an unaveraged bin of that noise falls once in
    // ten thousand (its power is exponentially spread): -181.5 dBFS for 16
    // bits. What reads lower holds nothing of the input; it is exact silence
    // (-inf) or the arithmetic's rounding on an exactly digital signal (the
    // far side lobes of a tone on a bin read -300 dBFS and below). NaN for
    // nBits outside 1..32.
    static double FloorDbfs(int nBits);

  private:
    void MakeLevels() const;

    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    Settings m_settings;
    double m_dRate = 0;
    int m_nUpdates = 0;
    // Levels() and Held(), made from the powers when first asked for.
    mutable std::vector<double> m_levels;
    mutable std::vector<double> m_held;
    mutable bool m_bLevelsMade = true;
};
