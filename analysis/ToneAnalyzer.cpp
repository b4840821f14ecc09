// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneAnalyzer.h"

#include "analysis/FftwPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

constexpr double TONE_PI = 3.141592653589793;

// The 7-term Blackman-Harris window: side lobes 180 dB below the main lobe,
// which is 7 bins wide on each side. Written about the window's centre the
// terms all add; from the first sample on they alternate in sign.
constexpr double TONE_WINDOW_TERMS[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                         0.01081174209837, 0.00077658482522, 0.00001388721735};

// Bins on each side of a component's frequency that count as its power: the
// main lobe (7 bins) and one bin to spare, where the side lobes hold less
// than 1e-18 of the component.
constexpr double TONE_LOBE_BINS = 8.0;

// A tone is taken as present when its main lobe holds this many times the
// noise power of as many bins (20 dB). The strongest lobe of white noise
// alone stays some 5 dB above its mean over a window of 65536 samples.
constexpr double TONE_OVER_NOISE = 100.0;

// ... and this fraction of the whole signal's power (-140 dB), far above the
// rounding of a transform of 65536 points, far below 16-bit noise.
constexpr double TONE_OVER_ROUNDING = 1e-14;

// |s| at or above this is a full-scale 16-bit sample.
constexpr double TONE_FULL_SCALE = 32767.0 / 32768.0;

constexpr int TONE_HARMONICS = 9; // the fundamental and H2..H9

double PowerDb(double dRatio)
{
    return 10.0 * std::log10(dRatio);
}

double Inf()
{
    return std::numeric_limits<double>::infinity();
}

} // namespace

// The transform of one window length: the two windows, the buffers and the
// plan, made on first use and kept.
struct ToneTransform {
    explicit ToneTransform(int n)
        : nPoints(n), window(static_cast<size_t>(n)), slope(static_cast<size_t>(n)),
          plan(n, FftwPlan::Direction::Forward)
    {
        // window[i] = sum (-1)^k a_k cos(2 pi k i / n); slope is its
        // derivative in 1/sample, which turns the transform into the tone's
        // offset from the bin (frequency reassignment).
        for (int i = 0; i < n; ++i) {
            double dValue = 0, dSlope = 0;
            for (int k = 0; k < 7; ++k) {
                const double dSign = (k & 1) ? -1.0 : 1.0;
                const double dPhase = 2.0 * TONE_PI * k * i / n;
                dValue += dSign * TONE_WINDOW_TERMS[k] * std::cos(dPhase);
                dSlope -= dSign * TONE_WINDOW_TERMS[k] * (2.0 * TONE_PI * k / n) * std::sin(dPhase);
            }
            window[static_cast<size_t>(i)] = dValue;
            slope[static_cast<size_t>(i)] = dSlope;
            dWindowSquares += dValue * dValue;
        }
        pSlopeIn = fftw_alloc_real(static_cast<size_t>(n));
        pSlopeOut = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    }

    ~ToneTransform()
    {
        fftw_free(pSlopeIn);
        fftw_free(pSlopeOut);
    }

    ToneTransform(const ToneTransform&) = delete;
    ToneTransform& operator=(const ToneTransform&) = delete;

    int nPoints;
    std::vector<double> window, slope;
    double dWindowSquares = 0;
    // The windowed samples go through the plan's own buffers, the samples
    // times the window's slope through these.
    FftwPlan plan;
    double* pSlopeIn = nullptr;
    fftw_complex* pSlopeOut = nullptr;
};

struct ToneAnalyzer::Impl {
    std::map<int, std::unique_ptr<ToneTransform>> transforms;
    std::vector<double> power; // mean square per bin, fraction of full scale squared

    ToneTransform& TransformFor(int n)
    {
        std::unique_ptr<ToneTransform>& p = transforms[n];
        if (!p)
            p = std::make_unique<ToneTransform>(n);
        return *p;
    }
};

ToneAnalyzer::ToneAnalyzer() : m_pImpl(std::make_unique<Impl>()) {}

ToneAnalyzer::~ToneAnalyzer() = default;

ToneReport ToneAnalyzer::Analyze(const float* pSamples, int nSamples, double dSampleRate)
{
    ToneReport report;
    report.floorDbfs = -Inf();
    const bool bValidLength = nSamples >= kMinWindow && nSamples <= kMaxWindow && (nSamples & (nSamples - 1)) == 0;
    if (pSamples == nullptr || !bValidLength || !std::isfinite(dSampleRate) || dSampleRate <= 0)
        return report;

    bool bOverload = false;
    for (int i = 0; i < nSamples; ++i) {
        if (!std::isfinite(pSamples[i]))
            return report;
        if (std::fabs(pSamples[i]) >= TONE_FULL_SCALE)
            bOverload = true;
    }

    ToneTransform& t = m_pImpl->TransformFor(nSamples);
    for (int i = 0; i < nSamples; ++i) {
        t.plan.Real()[i] = pSamples[i] * t.window[static_cast<size_t>(i)];
        t.pSlopeIn[i] = pSamples[i] * t.slope[static_cast<size_t>(i)];
    }
    t.plan.Execute();
    t.plan.ExecuteOn(t.pSlopeIn, t.pSlopeOut);
    const fftw_complex* pOut = t.plan.Bins();

    // Each bin as the mean square it adds to the signal (Parseval): the sum
    // over all bins is the windowed mean square, whatever the window.
    const int nHalf = nSamples / 2;
    std::vector<double>& power = m_pImpl->power;
    power.resize(static_cast<size_t>(nHalf + 1));
    const double dScale = 1.0 / (static_cast<double>(nSamples) * t.dWindowSquares);
    // The strongest bin clear of the DC lobe is found on the way.
    const int nFirst = static_cast<int>(TONE_LOBE_BINS);
    int nPeak = nFirst;
    double dPeakPower = -1.0;
    for (int k = 0; k <= nHalf; ++k) {
        const double re = pOut[k][0], im = pOut[k][1];
        const double p = (k == 0 || k == nHalf ? 1.0 : 2.0) * (re * re + im * im) * dScale;
        power[static_cast<size_t>(k)] = p;
        if (k >= nFirst && p > dPeakPower) {
            dPeakPower = p;
            nPeak = k;
        }
    }

    // The tone's frequency in bins, from the bins of the peak and its
    // neighbours each moved by its own reassignment, weighted by power:
    // with the window's derivative, X'(k) / X(k) = i (omega_k - omega_tone).
    double dWeighted = 0, dWeights = 0;
    for (int k = std::max(1, nPeak - 2); k <= std::min(nHalf - 1, nPeak + 2); ++k) {
        const double re = pOut[k][0], im = pOut[k][1];
        const double dre = t.pSlopeOut[k][0], dim = t.pSlopeOut[k][1];
        const double dMagnitude = re * re + im * im;
        const double dCross = dim * re - dre * im; // Im(X' conj X)
        dWeighted += k * dMagnitude - dCross * nSamples / (2.0 * TONE_PI);
        dWeights += dMagnitude;
    }
    double dToneBin = dWeights > 0 ? dWeighted / dWeights : nPeak;
    if (!(std::fabs(dToneBin - nPeak) <= 1.0))
        dToneBin = nPeak;

    // Every bin goes to DC, to the nearest of the fundamental and its
    // harmonics (those below half the rate) when within their lobe, or to
    // the noise.
    double component[TONE_HARMONICS + 1] = {}; // [0] DC, [h] harmonic h
    int componentBins[TONE_HARMONICS + 1] = {};
    double dNoise = 0;
    int nNoiseBins = 0;
    int h = 1; // the harmonic nearest to bin k, stepped on with k
    for (int k = 0; k <= nHalf; ++k) {
        while (k > (h + 0.5) * dToneBin)
            ++h;
        int nOwner = -1;
        if (k < nFirst)
            nOwner = 0;
        else if (h <= TONE_HARMONICS && h * dToneBin < nHalf && std::fabs(k - h * dToneBin) < TONE_LOBE_BINS)
            nOwner = h;
        if (nOwner >= 0) {
            component[nOwner] += power[static_cast<size_t>(k)];
            ++componentBins[nOwner];
        } else {
            dNoise += power[static_cast<size_t>(k)];
            ++nNoiseBins;
        }
    }
    // The noise under the excluded lobes is taken to be as dense as the rest.
    const double dDensity = nNoiseBins > 0 ? dNoise / nNoiseBins : 0.0;
    int nExcluded = 0;
    for (int c = 0; c <= TONE_HARMONICS; ++c)
        nExcluded += componentBins[c];
    const double dNoiseTotal = dNoise + dDensity * nExcluded;
    report.floorDbfs = PowerDb(2.0 * dNoiseTotal);

    // A tone must also stand out of the transform's own rounding, which
    // for exactly synthesised input is all the noise there is.
    double dTotal = dNoise;
    for (int c = 0; c <= TONE_HARMONICS; ++c)
        dTotal += component[c];
    const double dFundamental = component[1];
    const bool bTone =
        dFundamental > TONE_OVER_NOISE * dDensity * componentBins[1] && dFundamental > TONE_OVER_ROUNDING * dTotal;
    report.status = bOverload ? ToneStatus::Overload : (bTone ? ToneStatus::Ok : ToneStatus::NoSignal);
    if (!bTone)
        return report;
    report.tone = true;

    report.frequencyHz = dToneBin * dSampleRate / nSamples;
    report.fundamentalRms = std::sqrt(dFundamental);
    report.fundamentalDbfs = PowerDb(2.0 * dFundamental);
    double dHarmonics = 0;
    for (int h = 2; h <= TONE_HARMONICS; ++h) {
        if (h * dToneBin < nHalf) {
            ++report.harmonicsInBand;
            dHarmonics += component[h];
            report.harmonicDb[static_cast<size_t>(h - 2)] = PowerDb(component[h] / dFundamental);
        } else {
            report.harmonicDb[static_cast<size_t>(h - 2)] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    report.harmonicFloorDb = report.floorDbfs + PowerDb(17.0 / nHalf) - report.fundamentalDbfs + 3.0;
    report.thdPercent = 100.0 * std::sqrt(dHarmonics / dFundamental);
    report.thdDb = PowerDb(dHarmonics / dFundamental);
    // THD+N: the harmonics' lobes as measured (their noise included), the
    // noise elsewhere, and the noise density under the DC and fundamental
    // lobes.
    const double dDistortionAndNoise = dNoise + dHarmonics + dDensity * (componentBins[0] + componentBins[1]);
    report.thdnPercent = 100.0 * std::sqrt(dDistortionAndNoise / dFundamental);
    report.thdnDb = PowerDb(dDistortionAndNoise / dFundamental);
    report.sinadDb = -report.thdnDb;
    report.snrDb = PowerDb(dFundamental / dNoiseTotal);
    return report;
}

ChannelLevels MeasureLevels(const int16_t* pFrames, size_t nFrames, int nChannel)
{
    ChannelLevels levels;
    double dSum = 0, dSquares = 0;
    if (pFrames != nullptr && (nChannel == 0 || nChannel == 1) && nFrames > 0) {
        int nMin = 32767, nMax = -32768;
        for (size_t f = 0; f < nFrames; ++f) {
            const int s = pFrames[2 * f + static_cast<size_t>(nChannel)];
            nMin = std::min(nMin, s);
            nMax = std::max(nMax, s);
            dSum += s;
            dSquares += static_cast<double>(s) * s;
        }
        levels.min = nMin / 32768.0;
        levels.max = nMax / 32768.0;
        levels.peak = std::max(-levels.min, levels.max);
        levels.dc = dSum / static_cast<double>(nFrames) / 32768.0;
        levels.rms = std::sqrt(dSquares / static_cast<double>(nFrames)) / 32768.0;
        levels.overload = levels.peak >= TONE_FULL_SCALE;
    }
    levels.rmsDbfs = 20.0 * std::log10(levels.rms * std::sqrt(2.0));
    levels.peakDbfs = 20.0 * std::log10(levels.peak);
    levels.dcDbfs = 20.0 * std::log10(std::fabs(levels.dc) * std::sqrt(2.0));
    return levels;
}
