// SPDX-License-Identifier: GPL-3.0-or-later
// Intermodulation distortion of two tones played together: what a circuit
// adds at the sums and differences of their frequencies. Plain code on plain
// samples; `soundlab --measure-imd` and the "互调" window call it on the
// measured channel, so both give the same figures.
//
// Conventions (those of ToneAnalyzer): samples are fractions of full scale,
// levels in dBFS follow AES17 (a full-scale sine is 0 dBFS), a component's
// amplitude is its peak, sqrt(2) times its RMS.
//
// The two standards, exactly as implemented here:
// - SMPTE (RP120, DIN 45403): a low tone f1 (60 Hz) and a high tone f2
//   (7 kHz), f1 four times as strong as f2 (ratio 4:1 in amplitude). The
//   products are the sidebands f2 - n f1 and f2 + n f1 for n = 1, 2, 3 (the
//   second-, third- and fourth-order products). All six are summed as power
//   and taken relative to f2's own amplitude:
//     IMD = sqrt(sum over the six of A^2) / A(f2).
//   The per-order figures (dOrder) pair the two sidebands of each n the
//   same way: d(n+1) = sqrt(A(f2 - n f1)^2 + A(f2 + n f1)^2) / A(f2). This
//   is the power sum of all sidebands together, not the arithmetic sum of
//   each pair that a demodulating meter reads (which is up to 3 dB more for
//   two equal sidebands).
// - CCIF (difference-frequency distortion, IEC 60268-3): two equal tones f1
//   (19 kHz) and f2 (20 kHz), ratio 1:1. The products are d2 at f2 - f1 and
//   d3 at 2 f1 - f2 and 2 f2 - f1, relative to the sum of the two tones'
//   amplitudes A(f1) + A(f2) (the peak of the two-tone signal):
//     d2 = A(f2 - f1) / (A(f1) + A(f2)),
//     d3 = sqrt(A(2 f1 - f2)^2 + A(2 f2 - f1)^2) / (A(f1) + A(f2)),
//     IMD = sqrt(d2^2 + d3^2).
// The frequencies and the ratio can be set; the products follow them. A
// product's frequency is taken after folding at the rate (a product above
// half the rate is refused rather than read at its alias).
//
// How: one transform of the whole window through ToneAnalyzer's 7-term
// Blackman-Harris window (side lobes 180 dB down); each tone's and each
// product's power is the sum over its main lobe (ToneComponents::kLobeBins
// either side of its exact bin, the frequencies as set), so that it reads
// the same wherever it falls between bins.
//
// Accuracy (held by tests/analysis/test_intermodulation.cpp against the
// products of a polynomial y = x + a x^2 + b x^3 expanded analytically):
// - Each product and the IMD figures within 0.3 dB for products down to
//   -100 dB relative to the reference, from a window of 65536 samples at
//   48000 Hz (ToneAnalyzer::WindowFor); digitally clean tones read below
//   -140 dB.
// - The tones must be where they were set to within 2 bins (0.7 Hz at 48000
//   Hz): a circuit under test changes no frequency.
// - A product reading below floorDb says only that it lies below: the noise
//   of its lobe (15 bins of the noise's median density) and 3 dB.
#pragma once

#include "analysis/ToneAnalyzer.h"

#include <string>
#include <vector>

enum class ImdStandard {
    Smpte, // SMPTE RP120 / DIN 45403: 60 Hz and 7 kHz at 4:1, sidebands of f2
    Ccif,  // CCIF / IEC 60268-3 difference frequency: 19 and 20 kHz at 1:1
};

// The two tones of a measurement.
struct ImdSettings {
    ImdStandard standard = ImdStandard::Smpte;
    double f1Hz = 60;   // the low tone
    double f2Hz = 7000; // the high tone
    double ratio = 4;   // amplitude of f1 over that of f2
    // The standard's own tones: 60 Hz, 7 kHz, 4:1 or 19 kHz, 20 kHz, 1:1.
    static ImdSettings For(ImdStandard standard);
};

// "smpte", "ccif" (what the command line takes and writes) and back.
const char* ImdStandardName(ImdStandard standard);
bool ImdStandardFromName(const std::string& name, ImdStandard& standard);

enum class ImdStatus {
    Ok,               // both tones above the noise: every figure holds
    NoSignal,         // a tone does not stand above the noise: no figure holds
    Overload,         // samples at full scale: figures filled in but not trusted
    ToneOutOfBand,    // a tone too near DC or at or above half the rate
    ProductOutOfBand, // a product at or below DC or at or above half the rate
    TooClose,         // two of the tones and products share a lobe (f1 too low)
    BadWindow,        // a window length ToneAnalyzer does not take, or a sample not finite
};

// One intermodulation product: frequency m f1 + n f2.
struct ImdProduct {
    int m = 0, n = 0;
    double frequencyHz = 0;
    double amplitude = 0; // peak, fraction of full scale
    double db = 0;        // 20 log10(amplitude / reference); -inf for none at all
    int order = 0;        // |m| + |n|
    std::string label;    // "f2-f1", "2f1-f2", ...
};

struct ImdReport {
    ImdStatus status = ImdStatus::BadWindow;
    ImdStandard standard = ImdStandard::Smpte;
    double f1Amplitude = 0, f2Amplitude = 0; // peak, fraction of full scale
    double floorAmplitude = 0;               // of floorDb, peak
    double f1Dbfs = 0, f2Dbfs = 0;           // the two tones' levels, AES17
    double reference = 0;                    // what the products are relative to, peak, fraction of full scale
    double imdPercent = 0;
    double imdDb = 0; // 20 log10(imdPercent / 100)
    // SMPTE: d2, d3, d4 (sideband pairs n = 1, 2, 3); CCIF: d2, d3.
    std::vector<double> orderPercent;
    std::vector<double> orderDb;
    std::vector<ImdProduct> products;
    // A product reading below this (dB relative to the reference) says only
    // that it lies below: the noise of its lobe and 3 dB. -inf for digital
    // silence around the products.
    double floorDb = 0;
};

class Intermodulation {
  public:
    // The products of the settings' standard, frequencies not yet folded
    // or checked: for SMPTE f2 -+ f1, f2 -+ 2 f1, f2 -+ 3 f1; for CCIF f2 -
    // f1, 2 f1 - f2, 2 f2 - f1.
    static std::vector<ImdProduct> Products(const ImdSettings& settings);
    // Whether the tones and their products can be measured at this rate
    // from a window of nSamples: Ok, ToneOutOfBand, ProductOutOfBand or
    // TooClose (BadWindow for a window length ToneAnalyzer does not take).
    // pWhich, when given, gets which tone or product is at fault ("f2-3f1
    // at -500 Hz"; for TooClose the two, "f1 at 1750 Hz and f2-3f1 at 1750
    // Hz").
    static ImdStatus Check(const ImdSettings& settings, double sampleRate, int nSamples, std::string* pWhich = nullptr);
    // What a status says, in English for the command line.
    static const char* StatusText(ImdStatus status);

    // pSamples: nSamples (a ToneAnalyzer window length) of one channel,
    // fractions of full scale, oldest first. Fills in the figures for Ok
    // and Overload; for the other statuses they stay 0.
    ImdReport Analyze(const float* pSamples, int nSamples, double dSampleRate, const ImdSettings& settings);
    // One report for the windows of a measurement, all of one settings:
    // the tones' and products' powers averaged and the figures made again
    // from them; the worst status wins (a report that holds no figures
    // before overload), and with it no figures.
    static ImdReport Combine(const std::vector<ImdReport>& reports);

  private:
    // The dB and percent figures of a report from its amplitudes.
    static void Figures(ImdReport& report);

    ToneAnalyzer m_analyzer;
    std::vector<double> m_power;
};
