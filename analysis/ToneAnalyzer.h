// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers of the measurement tab and of the command line: the strongest
// tone's frequency, the levels of one channel, and the tone's distortion
// (THD, THD+N, SNR, SINAD, harmonics 2 to 9). Plain code on plain samples;
// the measurement page and `soundlab --measure-distortion` call it.
//
// Conventions (all levels are of one channel):
// - Samples are fractions of full scale: a 16-bit sample s is s / 32768.0.
// - dBFS follows AES17: a full-scale sine reads 0 dBFS RMS, so
//   rms dBFS = 20 log10(rms * sqrt(2)); peak dBFS = 20 log10(|peak|).
// - Harmonic and noise figures are in dB relative to the fundamental.
//
// Accuracy (held by tests/analysis against analytic values):
// - Frequency: within 0.01 Hz for a steady tone from 20 Hz to 20 kHz anywhere
//   between bins, from a window of 32768 samples or more.
// - Fundamental level and harmonics: within 0.1 dB for harmonics down to
//   -120 dB relative to the fundamental, from a window of 65536 samples.
//   The window (7-term Blackman-Harris, side lobes at -180 dB) and the
//   summing of each component's power over its main lobe leave the limit to
//   the input's own noise, not to the analysis.
// - THD+N and SNR of a tone in white noise: within 0.2 dB.
// - The band's noise, unweighted and weighted (A, ITU-R 468), of a tone in
//   white noise: within 0.1 dB of the weighting's integral over the band,
//   from a window of 65536 samples.
// - A tone closer than 8 bins to DC cannot be told from DC; harmonics within
//   8 bins of half the rate read their power with their alias.
#pragma once

#include "analysis/NoiseWeighting.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Levels of one channel over a stretch of samples.
struct ChannelLevels {
    double rms = 0;        // fraction of full scale
    double peak = 0;       // largest |sample|, fraction of full scale
    double min = 0;        // lowest sample, fraction of full scale (signed)
    double max = 0;        // highest sample, fraction of full scale (signed)
    double dc = 0;         // mean under a 7-term Blackman-Harris window (a tone
                           // 7 bins or more from DC leaks in 180 dB down),
                           // fraction of full scale (signed)
    double rmsDbfs = 0;    // AES17: full-scale sine = 0 dBFS; -inf for silence
    double peakDbfs = 0;   // 20 log10(peak); -inf for silence
    double dcDbfs = 0;     // 20 log10(|dc| * sqrt(2)), as rms; -inf for none
    bool overload = false; // a sample at full scale (|s| >= 32767/32768)
};

// Levels of one channel of interleaved stereo frames (channel 0 left, 1
// right), 16-bit samples or floats in 16-bit steps (full scale +-32768). No
// frames, a null pointer or another channel read as silence.
ChannelLevels MeasureLevels(const int16_t* pFrames, size_t nFrames, int nChannel);
ChannelLevels MeasureLevels(const float* pFrames, size_t nFrames, int nChannel);

// The noise of one band under one weighting.
struct WeightedNoise {
    double noiseDbfs = 0; // AES17: its power read as a sine's, dBFS
    double snrDb = 0;     // the fundamental (unweighted) over it
};

enum class ToneStatus {
    Ok,       // a tone well above the noise: every figure below is meaningful
    NoSignal, // no tone above the noise ("无信号"): only floorDbfs holds
    Overload, // samples at full scale ("过载"): figures shown but not trusted;
              // when no tone stands above the noise only floorDbfs holds
};

// What the analysis says of the strongest tone in one window of samples.
// Figures that do not hold (see ToneStatus) stay 0. A figure of a power that
// is exactly zero (digitally exact input) is -inf dB; no figure is ever NaN
// except a harmonic above half the rate.
struct ToneReport {
    ToneStatus status = ToneStatus::NoSignal;
    bool tone = false;          // a tone stands above the noise: the figures are filled in
    double frequencyHz = 0;     // of the fundamental, to 0.01 Hz
    double fundamentalRms = 0;  // fraction of full scale
    double fundamentalDbfs = 0; // AES17 dBFS
    double thdPercent = 0;      // sqrt(sum H2..H9 power / fundamental power) * 100
    double thdDb = 0;           // 20 log10(thdPercent / 100)
    double thdnPercent = 0;     // everything but the fundamental and DC, rel. fundamental
    double thdnDb = 0;
    double snrDb = 0;   // fundamental over noise (without harmonics and DC)
    double sinadDb = 0; // fundamental over noise plus distortion (= -thdnDb)
    // H2 to H9 in dB relative to the fundamental; NaN for a harmonic at or
    // above half the sample rate. Each is the power within its main lobe, so
    // it includes the noise of those 15 bins and reads no lower than that.
    std::array<double, 8> harmonicDb{};
    // How many of H2 to H9 lie below half the sample rate. With none (a
    // tone above a quarter of the rate: at 12345.6 Hz and 48000 Hz even H2
    // is beyond) THD reads 0 % and -inf dB and means nothing, as no
    // harmonic was measured; a read-out says so instead.
    int harmonicsInBand = 0;
    // A harmonic reading below this (dB relative to the fundamental) says
    // only that the harmonic lies below it: the noise of a harmonic's lobe
    // (about 17 bins) and 3 dB. -inf for digital silence around the tone.
    double harmonicFloorDb = -std::numeric_limits<double>::infinity();
    // The measurement floor of this set-up: the noise floor in dBFS (AES17,
    // total noise power over the band), what no figure can go below; -inf
    // for digital silence, an invalid window or samples that are not finite.
    double floorDbfs = 0;
    // The noise within [noiseBandLowHz, noiseBandHighHz] (the analyser's
    // band, its top at most half the rate) unweighted, A-weighted and ITU-R
    // 468 weighted, indexed by NoiseWeighting::Curve: the bins the noise
    // owns (not DC, the fundamental or H2..H9, so the weighted SNR is the
    // usual SNR's, without the harmonics), each weighted at its frequency by
    // the weighting's formula, and under each lobe it leaves out the mean
    // noise of the 16 bins either side, weighted there.
    double noiseBandLowHz = 0, noiseBandHighHz = 0;
    std::array<WeightedNoise, NoiseWeighting::kCurves> weighted{};
    const WeightedNoise& Weighted(NoiseWeighting::Curve curve) const { return weighted[static_cast<size_t>(curve)]; }
};

// Analyses windows of samples of one channel. Plans its transform once per
// window length and keeps the plan; one object per thread. Not for the audio
// threads.
class ToneAnalyzer {
  public:
    // Window lengths: powers of two from kMinWindow to kMaxWindow. The
    // distortion figures hold their stated accuracy from kStandardWindow
    // samples on (1.37 s at 48000 Hz); the frequency from 32768 on at 48000
    // Hz. At higher rates a window as long in time holds the same
    // (WindowFor).
    static constexpr int kMinWindow = 4096;
    static constexpr int kStandardWindow = 65536;
    static constexpr int kMaxWindow = 262144;
    // The window of the distortion figures at a rate: kStandardWindow up to
    // 48000 Hz, twice that up to 96000 Hz, four times above: at least 1.37 s,
    // which keeps a tone of 20 Hz clear of the transform's lowest bins.
    static int WindowFor(double sampleRate);

    ToneAnalyzer();
    ~ToneAnalyzer();
    ToneAnalyzer(const ToneAnalyzer&) = delete;
    ToneAnalyzer& operator=(const ToneAnalyzer&) = delete;

    // pSamples: nSamples samples (a window length above), fractions of full
    // scale, oldest first.
    ToneReport Analyze(const float* pSamples, int nSamples, double dSampleRate);

    // The band of the weighted noise in the reports from now on; 20 Hz to
    // 20 kHz until set.
    void SetNoiseBand(NoiseWeighting::Band band) { m_band = band; }
    NoiseWeighting::Band NoiseBand() const { return m_band; }

    // The frequency of a tone already known, read from other samples at
    // that tone's own bin alone (two single-bin transforms in place of a
    // whole analysis): for the newest part of a window that Analyze found a
    // tone in. dNearHz and dRms: that tone's frequency and fundamentalRms.
    // Within 0.01 Hz, as Analyze, while the tone holds its frequency to
    // within half a bin of these samples and its level to about 1.5 dB;
    // nullopt otherwise (a new tone, a change, silence, samples that are not
    // finite), when only Analyze can tell.
    std::optional<double> FrequencyNear(const float* pSamples, int nSamples, double dSampleRate, double dNearHz,
                                        double dRms);

    // The windowed transform Analyze shares out, as the mean square each bin
    // adds (bins 0 to nSamples / 2; their sum is the windowed mean square),
    // for analyses of other components than one tone's harmonics
    // (Intermodulation). False, with power left empty, for a window Analyze
    // does not take or a sample that is not finite; bOverload: a sample at
    // full scale.
    bool PowerPerBin(const float* pSamples, int nSamples, double dSampleRate, std::vector<double>& power,
                     bool& bOverload);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    NoiseWeighting::Band m_band = NoiseWeighting::Band::To20k;
};
