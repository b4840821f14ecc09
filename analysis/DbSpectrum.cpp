// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DbSpectrum.h"

#include "analysis/FftwPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double DBS_PI = 3.141592653589793;

// Cosine-sum windows, w[i] = sum (-1)^k a_k cos(2 pi k i / n), periodic so
// that a tone on a bin falls on the window's exact centre of each bin.
struct WindowTerms {
    const double* a;
    int n;
};
constexpr double kHann[] = {0.5, 0.5};
constexpr double kBlackmanHarris7[] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                       0.01081174209837, 0.00077658482522, 0.00001388721735};
// A five-term flat-top: its main lobe is flat to 0.005 dB over a whole bin,
// side lobes at -95 dB.
constexpr double kFlatTop[] = {1.0, 1.9383379, 1.3045202, 0.4028270, 0.0350665};

WindowTerms TermsOf(DbSpectrum::Window w)
{
    switch (w) {
    case DbSpectrum::Window::Hann:
        return {kHann, 2};
    case DbSpectrum::Window::FlatTop:
        return {kFlatTop, 5};
    case DbSpectrum::Window::BlackmanHarris7:
        break;
    }
    return {kBlackmanHarris7, 7};
}

bool IsValidSize(int n)
{
    return n >= DbSpectrum::kMinSize && n <= DbSpectrum::kMaxSize && (n & (n - 1)) == 0;
}

} // namespace

struct DbSpectrum::Impl {
    std::map<int, std::unique_ptr<FftwPlan>> transforms; // one per length, made on first use and kept
    std::vector<double> window;                          // of the present size and kind
    std::vector<double> slope;                           // its derivative, 1/sample
    double dSum = 0;                                     // sum of the window: its coherent gain times n
    std::vector<double> power;                           // averaged, squared fractions of full-scale amplitude
    std::vector<double> held;                            // highest power per bin
    std::vector<float> newest;                           // the newest samples, for the peak's frequency
    // e^(-2 pi i m / n) for m = 0..n-1, of the present size: the single-bin
    // transform at the peak takes its phases from here.
    std::vector<double> cosine, sine;

    FftwPlan& TransformFor(int n)
    {
        std::unique_ptr<FftwPlan>& p = transforms[n];
        if (!p)
            p = std::make_unique<FftwPlan>(n, FftwPlan::Direction::Forward);
        return *p;
    }

    void MakePhases(int n)
    {
        if (static_cast<int>(cosine.size()) == n)
            return;
        cosine.resize(static_cast<size_t>(n));
        sine.resize(static_cast<size_t>(n));
        for (int m = 0; m < n; ++m) {
            const double phase = -2.0 * DBS_PI * static_cast<double>(m) / n;
            cosine[static_cast<size_t>(m)] = std::cos(phase);
            sine[static_cast<size_t>(m)] = std::sin(phase);
        }
    }

    void MakeWindow(Window w, int n)
    {
        MakePhases(n);
        const WindowTerms t = TermsOf(w);
        window.assign(static_cast<size_t>(n), 0.0);
        slope.assign(static_cast<size_t>(n), 0.0);
        dSum = 0;
        for (int i = 0; i < n; ++i) {
            double v = 0, d = 0;
            for (int k = 0; k < t.n; ++k) {
                const double sign = (k & 1) ? -1.0 : 1.0;
                const double phase = 2.0 * DBS_PI * k * i / n;
                v += sign * t.a[k] * std::cos(phase);
                d -= sign * t.a[k] * (2.0 * DBS_PI * k / n) * std::sin(phase);
            }
            window[static_cast<size_t>(i)] = v;
            slope[static_cast<size_t>(i)] = d;
            dSum += v;
        }
    }
};

DbSpectrum::DbSpectrum() : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->MakeWindow(m_settings.window, m_settings.size);
}

DbSpectrum::~DbSpectrum() = default;

bool DbSpectrum::SetSettings(const Settings& s)
{
    if (!IsValidSize(s.size) || !(s.factor > 0 && s.factor <= 1) || s.count < 1 || s.count > 1000)
        return false;
    const bool bNewWindow = s.size != m_settings.size || s.window != m_settings.window;
    m_settings = s;
    if (bNewWindow)
        m_pImpl->MakeWindow(s.window, s.size);
    Reset();
    return true;
}

void DbSpectrum::Reset()
{
    m_nUpdates = 0;
    m_pImpl->power.clear();
    m_pImpl->held.clear();
    m_pImpl->newest.clear();
    m_levels.clear();
    m_held.clear();
    m_bLevelsMade = true;
}

double DbSpectrum::ToDb(double dPower)
{
    return dPower > 0 ? 10.0 * std::log10(dPower) : -std::numeric_limits<double>::infinity();
}

const std::vector<double>& DbSpectrum::Power() const
{
    return m_pImpl->power;
}

const std::vector<double>& DbSpectrum::HeldPower() const
{
    return m_pImpl->held;
}

const std::vector<double>& DbSpectrum::Levels() const
{
    MakeLevels();
    return m_levels;
}

const std::vector<double>& DbSpectrum::Held() const
{
    MakeLevels();
    return m_held;
}

void DbSpectrum::MakeLevels() const
{
    if (m_bLevelsMade)
        return;
    m_bLevelsMade = true;
    const std::vector<double>& power = m_pImpl->power;
    m_levels.resize(power.size());
    for (size_t k = 0; k < power.size(); ++k)
        m_levels[k] = ToDb(power[k]);
    const std::vector<double>& held = m_pImpl->held;
    m_held.resize(held.size());
    for (size_t k = 0; k < held.size(); ++k)
        m_held[k] = ToDb(held[k]);
}

bool DbSpectrum::Update(const float* pSamples, double dSampleRate)
{
    const int n = m_settings.size;
    if (pSamples == nullptr || !(dSampleRate > 0) || !std::isfinite(dSampleRate))
        return false;
    // One pass checks the samples and windows them into the transform's
    // input, which is only scratch until the transform runs. A float is
    // finite exactly when its magnitude is at most the largest float.
    FftwPlan& t = m_pImpl->TransformFor(n);
    double* pIn = t.Real();
    const double* pWindow = m_pImpl->window.data();
    bool bFinite = true;
    for (int i = 0; i < n; ++i) {
        const float v = pSamples[i];
        bFinite &= std::fabs(v) <= std::numeric_limits<float>::max();
        pIn[i] = v * pWindow[i];
    }
    if (!bFinite)
        return false;
    if (dSampleRate != m_dRate) {
        Reset();
        m_dRate = dSampleRate;
    }
    t.Execute();
    m_pImpl->newest.assign(pSamples, pSamples + n);

    // A sine of amplitude A on bin k gives |X| = A sum(w) / 2: the power
    // below is A^2, which 0 dBFS is for A = 1. DC of value c gives
    // |X| = c sum(w) and reads as 2 c^2, like an RMS level.
    const int nBins = Bins();
    const double dScale = 4.0 / (m_pImpl->dSum * m_pImpl->dSum);
    std::vector<double>& power = m_pImpl->power;
    const bool bFirst = power.empty();
    if (bFirst)
        power.assign(static_cast<size_t>(nBins), 0.0);
    double dWeight = 1.0; // of the new transform
    switch (m_settings.averaging) {
    case Averaging::None:
        break;
    case Averaging::Exponential:
        dWeight = bFirst ? 1.0 : m_settings.factor;
        break;
    case Averaging::Linear:
        dWeight = 1.0 / std::min(m_nUpdates + 1, m_settings.count);
        break;
    }
    const fftw_complex* pBins = t.Bins();
    double* pAvg = power.data();
    auto binPower = [&](int k) { return (pBins[k][0] * pBins[k][0] + pBins[k][1] * pBins[k][1]) * dScale; };
    pAvg[0] += dWeight * (binPower(0) * 0.5 - pAvg[0]);
    for (int k = 1; k < n / 2; ++k)
        pAvg[k] += dWeight * (binPower(k) - pAvg[k]);
    pAvg[n / 2] += dWeight * (binPower(n / 2) * 0.5 - pAvg[n / 2]);
    ++m_nUpdates;

    if (m_settings.peakHold) {
        std::vector<double>& held = m_pImpl->held;
        if (held.empty())
            held = power;
        for (int k = 0; k < nBins; ++k) {
            double& h = held[static_cast<size_t>(k)];
            h = std::max(h, power[static_cast<size_t>(k)]);
        }
    }
    m_bLevelsMade = false;
    return true;
}

DbSpectrum::Peak DbSpectrum::StrongestPeak() const
{
    Peak peak;
    const std::vector<double>& power = m_pImpl->power;
    const int nBins = static_cast<int>(power.size());
    if (nBins < 3)
        return peak;
    int nBest = 1;
    for (int k = 2; k < nBins; ++k)
        if (power[static_cast<size_t>(k)] > power[static_cast<size_t>(nBest)])
            nBest = k;
    if (!(power[static_cast<size_t>(nBest)] > 0))
        return peak;
    peak.found = true;
    peak.bin = nBest;
    peak.dbfs = ToDb(power[static_cast<size_t>(nBest)]);

    // Frequency reassignment on the newest transform at that bin: with the
    // window's derivative w', X_w'(k) / X_w(k) = i (omega_k - omega_tone), so
    // one more single-bin transform places the tone between the bins.
    const int n = m_settings.size;
    double dBin = nBest;
    const std::vector<float>& x = m_pImpl->newest;
    if (static_cast<int>(x.size()) == n) {
        double xr = 0, xi = 0, dr = 0, di = 0;
        // Each phase from the table at its own product, modulo n (a power of
        // two), keeps rounding from piling up.
        const std::vector<double>& cosine = m_pImpl->cosine;
        const std::vector<double>& sine = m_pImpl->sine;
        size_t m = 0;
        for (int i = 0; i < n; ++i, m = (m + static_cast<size_t>(nBest)) & static_cast<size_t>(n - 1)) {
            const double c = cosine[m], s = sine[m];
            const double v = x[static_cast<size_t>(i)];
            const double a = v * m_pImpl->window[static_cast<size_t>(i)];
            const double b = v * m_pImpl->slope[static_cast<size_t>(i)];
            xr += a * c;
            xi += a * s;
            dr += b * c;
            di += b * s;
        }
        const double dMagnitude = xr * xr + xi * xi;
        if (dMagnitude > 0) {
            const double dCross = di * xr - dr * xi; // Im(X' conj X)
            const double dOffset = -dCross * n / (2.0 * DBS_PI) / dMagnitude;
            if (std::fabs(dOffset) <= 1.0)
                dBin = nBest + dOffset;
        }
    }
    peak.frequencyHz = dBin * BinHz();
    return peak;
}

double DbSpectrum::NoiseBandwidthBins(Window w)
{
    const WindowTerms t = TermsOf(w);
    // Over a whole period: sum w = n a0, sum w^2 = n (a0^2 + sum_k>0 a_k^2 / 2).
    double dSquares = t.a[0] * t.a[0];
    for (int k = 1; k < t.n; ++k)
        dSquares += t.a[k] * t.a[k] / 2.0;
    return dSquares / (t.a[0] * t.a[0]);
}

double DbSpectrum::FloorDbfs(int nBits)
{
    if (nBits < 1 || nBits > 32)
        return std::numeric_limits<double>::quiet_NaN();
    // Noise 40 dB under the rounding noise of the longest Hann transform.
    constexpr double kMarginDb = 40.0;
    const double dStep = std::ldexp(1.0, 1 - nBits);
    const double dMeanSquare = dStep * dStep / 12.0;
    const double dBinPower = 4.0 * dMeanSquare * NoiseBandwidthBins(Window::Hann) / kMaxSize;
    return ToDb(dBinPower) - kMarginDb;
}
