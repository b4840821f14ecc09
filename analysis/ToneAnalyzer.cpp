// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneAnalyzer.h"

#include "analysis/BandWeights.h"
#include "analysis/FftwPlan.h"
#include "analysis/ToneComponents.h"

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

// |s| at or above this is a full-scale 16-bit sample.
constexpr double TONE_FULL_SCALE = 32767.0 / 32768.0;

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

    // Transforms nPoints samples through the window and through its slope,
    // checking them on the way (one pass over them): false, with nothing
    // transformed, for a sample that is not finite. Says whether any is at
    // full scale.
    bool Run(const float* pSamples, bool& bOverload)
    {
        double* const pWindowed = plan.Real();
        const double* const pWindow = window.data();
        const double* const pSlope = slope.data();
        double* const pSlopeTo = pSlopeIn;
        // Counted rather than and-ed, so that the loop vectorises.
        int nInfinite = 0, nFull = 0;
        for (int i = 0; i < nPoints; ++i) {
            const float v = pSamples[i];
            const float a = std::fabs(v);
            // A float is finite exactly when its magnitude is at most the
            // largest float; NaN fails the comparison too.
            nInfinite += a <= std::numeric_limits<float>::max() ? 0 : 1;
            nFull += a >= TONE_FULL_SCALE ? 1 : 0;
            pWindowed[i] = v * pWindow[i];
            pSlopeTo[i] = v * pSlope[i];
        }
        const bool bFinite = nInfinite == 0, bFull = nFull > 0;
        bOverload = bFull;
        if (!bFinite)
            return false;
        plan.Execute();
        plan.ExecuteOn(pSlopeIn, pSlopeOut);
        return true;
    }

    // e^(-2 pi i m / n) for m = 0..n-1, for FrequencyNear; made on its
    // first use.
    void MakePhases()
    {
        if (!cosine.empty())
            return;
        cosine.resize(static_cast<size_t>(nPoints));
        sine.resize(static_cast<size_t>(nPoints));
        for (int m = 0; m < nPoints; ++m) {
            const double dPhase = -2.0 * TONE_PI * m / nPoints;
            cosine[static_cast<size_t>(m)] = std::cos(dPhase);
            sine[static_cast<size_t>(m)] = std::sin(dPhase);
        }
    }

    int nPoints;
    std::vector<double> window, slope;
    std::vector<double> cosine, sine;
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
    // The bins' weights of the window lengths, rates and bands in use (the
    // page alternates two lengths), the newest last; a few at most.
    std::vector<std::unique_ptr<BandWeights>> weights;

    const BandWeights& WeightsFor(int n, double dRate, NoiseWeighting::Band band)
    {
        for (const std::unique_ptr<BandWeights>& p : weights)
            if (p->Fits(n, dRate, band))
                return *p;
        constexpr size_t kKept = 8;
        if (weights.size() >= kKept)
            weights.erase(weights.begin());
        weights.push_back(std::make_unique<BandWeights>(n, dRate, band));
        return *weights.back();
    }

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

namespace {

// Whether a window of this length and rate can be analysed at all.
bool Acceptable(const float* pSamples, int nSamples, double dSampleRate)
{
    const bool bValidLength = nSamples >= ToneAnalyzer::kMinWindow && nSamples <= ToneAnalyzer::kMaxWindow &&
                              (nSamples & (nSamples - 1)) == 0;
    return pSamples != nullptr && bValidLength && std::isfinite(dSampleRate) && dSampleRate > 0;
}

// Each bin as the mean square it adds to the signal (Parseval): the sum over
// all bins is the windowed mean square, whatever the window. Gives the
// strongest bin clear of the DC lobe, found on the way. The factor 2 of the
// bins between DC and half the rate goes into the scale, which is exact.
int PowerSpectrum(ToneTransform& t, std::vector<double>& power)
{
    const int nSamples = t.nPoints;
    const fftw_complex* pOut = t.plan.Bins();
    const int nHalf = nSamples / 2;
    power.resize(static_cast<size_t>(nHalf + 1));
    double* pPower = power.data();
    const double dScale = 1.0 / (static_cast<double>(nSamples) * t.dWindowSquares);
    const double dScaleTwice = 2.0 * dScale;
    auto at = [&](int k, double dBy) { return (pOut[k][0] * pOut[k][0] + pOut[k][1] * pOut[k][1]) * dBy; };
    const int nFirst = static_cast<int>(ToneComponents::kLobeBins);
    pPower[0] = at(0, dScale);
    for (int k = 1; k < nFirst; ++k)
        pPower[k] = at(k, dScaleTwice);
    int nPeak = nFirst;
    double dPeakPower = -1.0;
    for (int k = nFirst; k <= nHalf; ++k) {
        const double p = at(k, k == nHalf ? dScale : dScaleTwice);
        pPower[k] = p;
        if (p > dPeakPower) {
            dPeakPower = p;
            nPeak = k;
        }
    }
    return nPeak;
}

// The tone's frequency in bins, from the bins of the peak and its
// neighbours each moved by its own reassignment, weighted by power: with the
// window's derivative, X'(k) / X(k) = i (omega_k - omega_tone).
double ToneBin(ToneTransform& t, int nPeak)
{
    const int nSamples = t.nPoints;
    const int nHalf = nSamples / 2;
    const fftw_complex* pOut = t.plan.Bins();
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
    return dToneBin;
}

} // namespace

ToneReport ToneAnalyzer::Analyze(const float* pSamples, int nSamples, double dSampleRate)
{
    ToneReport report;
    report.floorDbfs = -Inf();
    if (!Acceptable(pSamples, nSamples, dSampleRate))
        return report;
    ToneTransform& t = m_pImpl->TransformFor(nSamples);
    bool bOverload = false;
    if (!t.Run(pSamples, bOverload))
        return report;
    const int nPeak = PowerSpectrum(t, m_pImpl->power);
    const double dToneBin = ToneBin(t, nPeak);
    const ToneComponents c(m_pImpl->power, nSamples / 2, dToneBin);
    report.floorDbfs = PowerDb(2.0 * c.dNoiseTotal);
    const bool bTone = c.ToneStandsOut();
    report.status = bOverload ? ToneStatus::Overload : (bTone ? ToneStatus::Ok : ToneStatus::NoSignal);
    if (!bTone)
        return report;
    report.tone = true;
    report.frequencyHz = dToneBin * dSampleRate / nSamples;
    c.FillDistortion(report, dToneBin, nSamples / 2);
    m_pImpl->WeightsFor(nSamples, dSampleRate, m_band).FillNoise(report, m_pImpl->power, c);
    return report;
}

bool ToneAnalyzer::PowerPerBin(const float* pSamples, int nSamples, double dSampleRate, std::vector<double>& power,
                               bool& bOverload)
{
    power.clear();
    bOverload = false;
    if (!Acceptable(pSamples, nSamples, dSampleRate))
        return false;
    ToneTransform& t = m_pImpl->TransformFor(nSamples);
    if (!t.Run(pSamples, bOverload))
        return false;
    PowerSpectrum(t, power);
    return true;
}

std::optional<double> ToneAnalyzer::FrequencyNear(const float* pSamples, int nSamples, double dSampleRate,
                                                  double dNearHz, double dRms)
{
    if (!Acceptable(pSamples, nSamples, dSampleRate) || !(dNearHz > 0) || !(dRms > 0))
        return std::nullopt;
    const long k = std::lround(dNearHz * nSamples / dSampleRate);
    if (k < static_cast<long>(ToneComponents::kLobeBins) ||
        k > nSamples / 2 - static_cast<long>(ToneComponents::kLobeBins))
        return std::nullopt;
    ToneTransform& t = m_pImpl->TransformFor(nSamples);
    t.MakePhases();
    // The windowed samples and those through the slope, transformed at bin
    // k alone; a sample that is not finite makes the sums so.
    double xr = 0, xi = 0, dr = 0, di = 0;
    const size_t nMask = static_cast<size_t>(nSamples) - 1;
    size_t m = 0;
    for (int i = 0; i < nSamples; ++i, m = (m + static_cast<size_t>(k)) & nMask) {
        const double v = pSamples[i];
        const double a = v * t.window[static_cast<size_t>(i)], b = v * t.slope[static_cast<size_t>(i)];
        xr += a * t.cosine[m];
        xi += a * t.sine[m];
        dr += b * t.cosine[m];
        di += b * t.sine[m];
    }
    const double dMagnitude = xr * xr + xi * xi;
    if (!std::isfinite(dMagnitude + di + dr) || !(dMagnitude > 0))
        return std::nullopt;
    // X'(k) / X(k) = i (omega_k - omega_tone), as in Analyze.
    const double dOffset = -(di * xr - dr * xi) * nSamples / (2.0 * TONE_PI) / dMagnitude;
    // The bin's power as a share of the tone's: 1 / 2.63 (the window's noise
    // bandwidth) on the bin, 0.83 dB less half way between bins. Outside
    // about 1.5 dB of that the tone has changed.
    const double dShare = 2.0 * dMagnitude / (static_cast<double>(nSamples) * t.dWindowSquares) / (dRms * dRms);
    if (!(std::fabs(dOffset) <= 0.5) || !(dShare > 0.22 && dShare < 0.54))
        return std::nullopt;
    return (static_cast<double>(k) + dOffset) * dSampleRate / nSamples;
}

namespace {

// The 7-term Blackman-Harris window over nFrames (its periodic form), made
// once per length on each thread that asks and kept: the weights of the DC
// reading.
const std::vector<double>& DcWeights(size_t nFrames)
{
    thread_local std::vector<double> weights;
    if (weights.size() != nFrames) {
        weights.resize(nFrames);
        for (size_t i = 0; i < nFrames; ++i) {
            const double x = 2.0 * TONE_PI * static_cast<double>(i) / static_cast<double>(nFrames);
            double w = 0;
            for (int k = 0; k < 7; ++k)
                w += (k % 2 == 0 ? 1.0 : -1.0) * TONE_WINDOW_TERMS[k] * std::cos(k * x);
            weights[i] = w;
        }
    }
    return weights;
}

} // namespace

namespace {

// The levels of one channel of interleaved stereo frames in 16-bit steps,
// 16-bit samples or floats.
template <class Sample> ChannelLevels LevelsOf(const Sample* pFrames, size_t nFrames, int nChannel)
{
    ChannelLevels levels;
    double dSum = 0, dSquares = 0;
    if (pFrames != nullptr && (nChannel == 0 || nChannel == 1) && nFrames > 0) {
        // The DC is the windowed mean: a tone 7 bins or more from DC (28 Hz
        // over a quarter second) leaks into it 180 dB down, where a plain mean
        // of a stretch that is no whole number of its periods lets in up to
        // A / (pi f T).
        const std::vector<double>& weights = DcWeights(nFrames);
        double dWeights = 0;
        double dMin = pFrames[static_cast<size_t>(nChannel)], dMax = dMin;
        for (size_t f = 0; f < nFrames; ++f) {
            const double s = pFrames[2 * f + static_cast<size_t>(nChannel)];
            dMin = std::min(dMin, s);
            dMax = std::max(dMax, s);
            dSum += weights[f] * s;
            dWeights += weights[f];
            dSquares += s * s;
        }
        dSum /= dWeights / static_cast<double>(nFrames);
        levels.min = dMin / 32768.0;
        levels.max = dMax / 32768.0;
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

} // namespace

ChannelLevels MeasureLevels(const int16_t* pFrames, size_t nFrames, int nChannel)
{
    return LevelsOf(pFrames, nFrames, nChannel);
}

ChannelLevels MeasureLevels(const float* pFrames, size_t nFrames, int nChannel)
{
    return LevelsOf(pFrames, nFrames, nChannel);
}

int ToneAnalyzer::WindowFor(double sampleRate)
{
    int window = kStandardWindow;
    while (window < kMaxWindow && sampleRate > 48000.0 * window / kStandardWindow)
        window *= 2;
    return window;
}
