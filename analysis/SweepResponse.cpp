// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SweepResponse.h"

#include "analysis/FftwPlan.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Forward reach of the linear impulse response's window: 0.68 s (32768
// samples at 48000 Hz, as many more at higher rates), room for a room's or a
// filter's decay and a resolution of 1.5 Hz at every rate.
constexpr double kLinearWindowSeconds = 32768.0 / 48000.0;

// |s| at or above this is a full-scale 16-bit sample.
constexpr double kFullScale = 32767.0 / 32768.0;

// The regularisation starts this many times below the sweep's start, where
// the band's high-pass has taken the response down by 48 dB.
constexpr double kRegularisedBelow = 4;

// The recording before the sweep arrives that is not counted as noise: the
// fade-in's first samples and any pre-ringing of the system.
constexpr double kNoiseGuardSeconds = 0.01;

size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The regularisation of the inverse filter, a fraction of the sweep's
// strongest bin power: negligible inside the sweep's band, rising smoothly
// to the whole of it half an octave below and 5 % above, so that the
// deconvolution neither divides by the sweep's empty bins nor rings at a
// sharp band edge.
double Regularisation(double f, double startHz, double endHz)
{
    double u = 0;
    if (f < startHz)
        u = f > 0 ? std::min(1.0, std::log2(startHz / f) / 0.5) : 1.0;
    else if (f > endHz)
        u = std::min(1.0, (f / endHz - 1) / 0.05);
    const double s = 0.5 - 0.5 * std::cos(kPi * u);
    return std::pow(10.0, -9.0 + 9.0 * s);
}

// A stretch of an impulse response to transform: `length` samples from
// `start` (modulo the circular response's length), faded in over `rise`
// samples and out over `fall` with half-Hann slopes; `centre` is where the
// response's peak lies, in the same samples as start.
struct IrWindow {
    long start = 0;
    size_t length = 0;
    size_t rise = 0;
    size_t fall = 0;
    double centre = 0;

    double Gain(size_t j) const
    {
        if (j < rise)
            return 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(j) + 0.5) / static_cast<double>(rise));
        if (j + fall >= length)
            return 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(length - j) - 0.5) / static_cast<double>(fall));
        return 1.0;
    }
};

// The high-pass that ends the measured band at the bottom: fourth-order
// Butterworth (two biquads after the audio EQ cookbook) at the sweep's start.
// Being causal, its response lies wholly after the impulse response's peak,
// inside the linear window's long forward reach, and its exact value is
// divided out again; the regularisation alone would end the band with a
// symmetric ringing that reaches back before the peak, where the window
// must stay short, and bend the lowest octave.
Complex BandHighPass(double f, double cornerHz, double rate)
{
    const double w = 2 * kPi * cornerHz / rate, c = std::cos(w);
    const Complex z1 = std::polar(1.0, -2 * kPi * f / rate);
    Complex g = 1;
    for (double q : {0.54119610, 1.30656296}) {
        const double alpha = std::sin(w) / (2 * q);
        const Complex b = (1 + c) / 2 * (1.0 - 2.0 * z1 + z1 * z1);
        const Complex a = (1 + alpha) - 2 * c * z1 + (1 - alpha) * z1 * z1;
        g *= b / a;
    }
    return g;
}

// A value of a smooth spectrum between its bins.
Complex Between(const std::vector<Complex>& z, double bin)
{
    const double b = std::clamp(bin, 0.0, static_cast<double>(z.size() - 1));
    const auto k = std::min(static_cast<size_t>(b), z.size() - 2);
    const double u = b - static_cast<double>(k);
    return z[k] * (1 - u) + z[k + 1] * u;
}

struct Reading {
    Complex value;    // for the phase
    double magnitude; // power mean over the smoothing band
};

// The spectrum z (bins of binHz) at f: interpolated, or averaged over
// 1/fraction octave about f (power for the magnitude, complex for the phase).
// Only [loHz, hiHz], what the sweep drove, holds a response: near its edges
// the band narrows alike on both sides (in octaves) to stay within it, so a
// flat response stays flat to the edge rather than taking in the fall beyond.
Reading ReadAt(const std::vector<Complex>& z, double f, double binHz, int fraction, double loHz, double hiHz)
{
    const double bin = f / binHz;
    if (fraction > 0) {
        const double half = std::max(1.0, std::min({std::exp2(0.5 / fraction), hiHz / f, f / loHz}));
        const auto lo = static_cast<size_t>(std::ceil(bin / half));
        const auto hi = std::min(static_cast<size_t>(std::floor(bin * half)), z.size() - 1);
        if (hi > lo) {
            Complex sum = 0;
            double power = 0;
            for (size_t k = lo; k <= hi; ++k) {
                sum += z[k];
                power += std::norm(z[k]);
            }
            const auto n = static_cast<double>(hi - lo + 1);
            return {sum / n, std::sqrt(power / n)};
        }
    }
    const Complex v = Between(z, bin);
    return {v, std::abs(v)};
}

int FractionOf(SweepResponse::Smoothing s)
{
    switch (s) {
    case SweepResponse::Smoothing::Third:
        return 3;
    case SweepResponse::Smoothing::Sixth:
        return 6;
    case SweepResponse::Smoothing::Twelfth:
        return 12;
    case SweepResponse::Smoothing::None:
        break;
    }
    return 0;
}

// Mean square about the mean of rec[from, to).
double Power(std::span<const float> rec, size_t from, size_t to)
{
    to = std::min(to, rec.size());
    if (to <= from)
        return 0;
    double sum = 0, squares = 0;
    for (size_t i = from; i < to; ++i) {
        sum += rec[i];
        squares += static_cast<double>(rec[i]) * rec[i];
    }
    const auto n = static_cast<double>(to - from);
    return std::max(squares / n - (sum / n) * (sum / n), 0.0);
}

} // namespace

struct SweepResponse::Impl {
    std::map<std::pair<int, bool>, std::unique_ptr<FftwPlan>> plans;
    std::vector<Complex> inverse; // the sweep's regularised inverse filter for inverseSize points
    size_t inverseSize = 0;

    FftwPlan& Plan(size_t n, bool forward)
    {
        std::unique_ptr<FftwPlan>& p = plans[{static_cast<int>(n), forward}];
        if (!p)
            p = std::make_unique<FftwPlan>(static_cast<int>(n),
                                           forward ? FftwPlan::Direction::Forward : FftwPlan::Direction::Inverse);
        return *p;
    }

    // The spectrum of `samples` zero-padded to n points.
    template <typename T> std::vector<Complex> Spectrum(std::span<const T> samples, size_t n)
    {
        FftwPlan& plan = Plan(n, true);
        double* in = plan.Real();
        const size_t used = std::min(samples.size(), n);
        for (size_t i = 0; i < used; ++i)
            in[i] = samples[i];
        std::fill(in + used, in + n, 0.0);
        plan.Execute();
        std::vector<Complex> bins(n / 2 + 1);
        for (size_t k = 0; k < bins.size(); ++k)
            bins[k] = Complex(plan.Bins()[k][0], plan.Bins()[k][1]);
        return bins;
    }

    void MakeInverse(const LogSweep& sweep, size_t n)
    {
        if (inverseSize == n)
            return;
        const std::vector<double>& x = sweep.Samples();
        inverse = Spectrum(std::span<const double>(x), n);
        double strongest = 0;
        for (const Complex& v : inverse)
            strongest = std::max(strongest, std::norm(v));
        const double binHz = sweep.GetSettings().sampleRate / static_cast<double>(n);
        for (size_t k = 0; k < inverse.size(); ++k) {
            const double f = static_cast<double>(k) * binHz;
            const double eps = strongest * Regularisation(f, sweep.StartHz() / kRegularisedBelow, sweep.EndHz());
            inverse[k] = std::conj(inverse[k]) / (std::norm(inverse[k]) + eps) *
                         BandHighPass(f, sweep.StartHz(), sweep.GetSettings().sampleRate);
        }
        inverseSize = n;
    }

    // The recording's transfer function against the sweep (n points) and
    // its impulse response.
    void Deconvolve(std::span<const float> rec, size_t n, std::vector<Complex>* pSpectrum, std::vector<double>* pIr)
    {
        std::vector<Complex> h = Spectrum(rec, n);
        for (size_t k = 0; k < h.size(); ++k)
            h[k] *= inverse[k];
        FftwPlan& plan = Plan(n, false);
        for (size_t k = 0; k < h.size(); ++k) {
            plan.Bins()[k][0] = h[k].real();
            plan.Bins()[k][1] = h[k].imag();
        }
        plan.Execute();
        pIr->assign(plan.Real(), plan.Real() + n);
        for (double& v : *pIr)
            v /= static_cast<double>(n);
        *pSpectrum = std::move(h);
    }

    // The window's stretch of the circular response ir, transformed over m
    // points, turned so that the window's centre is time zero.
    std::vector<Complex> WindowSpectrum(const std::vector<double>& ir, const IrWindow& w, size_t m)
    {
        FftwPlan& plan = Plan(m, true);
        double* in = plan.Real();
        const auto n = static_cast<long>(ir.size());
        for (size_t j = 0; j < m; ++j) {
            if (j < w.length) {
                const long i = ((w.start + static_cast<long>(j)) % n + n) % n;
                in[j] = ir[static_cast<size_t>(i)] * w.Gain(j);
            } else {
                in[j] = 0;
            }
        }
        plan.Execute();
        std::vector<Complex> z(m / 2 + 1);
        const double d = w.centre - static_cast<double>(w.start);
        for (size_t k = 0; k < z.size(); ++k)
            z[k] = Complex(plan.Bins()[k][0], plan.Bins()[k][1]) *
                   std::polar(1.0, 2 * kPi * static_cast<double>(k) * d / static_cast<double>(m));
        return z;
    }
};

namespace {

// The band-limited impulse response (spectrum h of n points) at time t and
// its first two derivatives.
void InterpolatedIr(const std::vector<Complex>& h, size_t n, double t, double* pValue, double* pSlope, double* pCurve)
{
    double s0 = 0, s1 = 0, s2 = 0;
    const double step = 2 * kPi / static_cast<double>(n);
    const size_t half = n / 2;
    Complex turn = 1;
    const Complex by = std::polar(1.0, step * t);
    for (size_t k = 0; k <= half; ++k) {
        if (k % 1024 == 0) // fresh every so often: the products' rounding would add up
            turn = std::polar(1.0, step * std::fmod(static_cast<double>(k) * t, static_cast<double>(n)));
        const double c = (k == 0 || k == half) ? 1.0 : 2.0;
        const Complex v = h[k] * turn;
        const double omega = step * static_cast<double>(k);
        s0 += c * v.real();
        s1 -= c * omega * v.imag();
        s2 -= c * omega * omega * v.real();
        turn *= by;
    }
    *pValue = s0 / static_cast<double>(n);
    *pSlope = s1 / static_cast<double>(n);
    *pCurve = s2 / static_cast<double>(n);
}

// Where the impulse response peaks, between samples, looking at delays from
// -back to below reach (a negative delay lies at the circular response's
// end).
double PeakOf(const std::vector<Complex>& h, const std::vector<double>& ir, long back, long reach)
{
    const auto n = static_cast<long>(ir.size());
    auto at = [&](long d) { return ir[static_cast<size_t>((d % n + n) % n)]; };
    long best = -back;
    for (long d = -back + 1; d < reach; ++d)
        if (std::fabs(at(d)) > std::fabs(at(best)))
            best = d;
    const double sign = at(best) < 0 ? -1.0 : 1.0;
    double t = static_cast<double>(best);
    for (int iteration = 0; iteration < 20; ++iteration) {
        double value, slope, curve;
        InterpolatedIr(h, ir.size(), t, &value, &slope, &curve);
        if (!(sign * curve < 0))
            break; // not near a maximum: keep the sample
        const double next = std::clamp(t - slope / curve, static_cast<double>(best) - 1, static_cast<double>(best) + 1);
        const bool done = std::fabs(next - t) < 1e-9;
        t = next;
        if (done)
            break;
    }
    return t;
}

} // namespace

SweepResponse::SweepResponse(const LogSweep& sweep) : m_sweep(sweep), m_pImpl(std::make_unique<Impl>()) {}

SweepResponse::~SweepResponse() = default;

size_t SweepResponse::ExtraSamples(double latencySeconds) const
{
    return static_cast<size_t>(std::ceil(std::max(latencySeconds, 0.0) * m_sweep.GetSettings().sampleRate));
}

std::vector<double> SweepResponse::FrequencyPoints(double fromHz, double toHz)
{
    std::vector<double> points;
    if (!(fromHz > 0) || !(toHz >= fromHz))
        return points;
    for (int i = 0;; ++i) {
        const double f = fromHz * std::exp2(i / 48.0);
        if (f >= toHz * (1 - 1e-9))
            break;
        points.push_back(f);
    }
    points.push_back(toHz);
    return points;
}

namespace {

// Whether the inputs can be analysed: false for a sample that is not finite.
// Says whether an input reached full scale and the left input's peak.
bool ReadInputs(std::span<const float> left, std::span<const float> right, bool twoChannels, bool* pClipped,
                double* pPeakDbfs)
{
    bool clipped = false;
    double peak = 0;
    for (std::span<const float> rec : {left, twoChannels ? right : std::span<const float>()}) {
        for (float s : rec) {
            if (!std::isfinite(s))
                return false;
            clipped = clipped || std::fabs(s) >= kFullScale;
        }
    }
    for (float s : left)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    *pClipped = clipped;
    *pPeakDbfs = 20 * std::log10(peak);
    return true;
}

// Signal and noise of each input, the sweep where it came back against what
// was there before it, and the status they give. False when there are no
// figures to read.
bool ReadSignalAndNoise(const LogSweep& sweep, std::span<const float> left, std::span<const float> right,
                        bool twoChannels, bool clipped, ResponseResult& result)
{
    const double fs = sweep.GetSettings().sampleRate;
    const size_t nRec = left.size();
    const auto arrival =
        static_cast<size_t>(static_cast<long>(sweep.LeadSamples()) + std::lround(result.latencySamples));
    const auto guard = static_cast<size_t>(kNoiseGuardSeconds * fs);
    auto snrOf = [&](std::span<const float> rec) {
        const double signal = Power(rec, arrival, arrival + sweep.SweepSamples());
        const double noise = Power(rec, 0, arrival > guard ? arrival - guard : 0);
        if (!(signal > 0))
            return -std::numeric_limits<double>::infinity();
        return 10 * std::log10(signal / noise);
    };
    result.snrDb = snrOf(left);
    result.referenceSnrDb = twoChannels ? snrOf(right) : 0.0;
    const bool weak = !(result.snrDb >= SweepResponse::kMinSnrDb) ||
                      (twoChannels && !(result.referenceSnrDb >= SweepResponse::kMinSnrDb));
    const bool truncated = arrival + sweep.SweepSamples() > nRec;
    if (truncated)
        result.status = ResponseResult::Status::Truncated;
    else if (weak)
        result.status = ResponseResult::Status::TooWeak;
    else
        result.status = clipped ? ResponseResult::Status::Overload : ResponseResult::Status::Ok;
    return !truncated && !weak;
}

// The windows: the linear response reaches far forward; each harmonic's
// starts a quarter of the way back to the next one's and ends three quarters
// of the way on to the previous one's. windows[k] for harmonic k = 1..3.
void PlaceWindows(const double advance[5], double latency, double sampleRate, IrWindow windows[4])
{
    const double linearWindow = std::round(kLinearWindowSeconds * sampleRate);
    for (int k = 1; k <= 3; ++k) {
        const double before = 0.25 * (advance[k + 1] - advance[k]);
        const double after = k == 1 ? linearWindow - before : 0.75 * (advance[k] - advance[k - 1]);
        IrWindow& w = windows[k];
        w.centre = latency - advance[k];
        w.start = static_cast<long>(std::floor(w.centre - before));
        w.length = static_cast<size_t>(std::ceil(before + after));
        w.rise = static_cast<size_t>(before / 2);
        w.fall = static_cast<size_t>(after / 4);
    }
}

// The windowed responses' spectra, over m points each.
struct WindowedSpectra {
    std::vector<Complex> linear;      // the linear response of the left input
    std::vector<Complex> measured;    // what is read: linear, or left over right
    std::vector<Complex> harmonic[2]; // the 2nd and 3rd harmonics' of the left input
};

// Magnitude, phase and harmonics at each of the report's frequencies.
void ReadPoints(const LogSweep& sweep, const WindowedSpectra& z, double binHz, bool twoChannels,
                SweepResponse::Smoothing smoothing, ResponseResult& result)
{
    const LogSweep::Settings& settings = sweep.GetSettings();
    const double fs = settings.sampleRate;
    const int fraction = FractionOf(smoothing);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double f : SweepResponse::FrequencyPoints(settings.fromHz, settings.toHz)) {
        ResponsePoint p;
        p.frequencyHz = f;
        // The band's high-pass cancels between the inputs.
        const Complex g = twoChannels ? 1.0 : BandHighPass(f, sweep.StartHz(), fs);
        const Reading r = ReadAt(z.measured, f, binHz, fraction, settings.fromHz, settings.toHz);
        p.magnitudeDb = 20 * std::log10(r.magnitude / std::abs(g));
        p.phaseDeg = std::arg(r.value / g) * 180 / kPi;
        const double fundamental = ReadAt(z.linear, f, binHz, fraction, settings.fromHz, settings.toHz).magnitude /
                                   std::abs(BandHighPass(f, sweep.StartHz(), fs));
        double* figures[2] = {&p.h2Db, &p.h3Db};
        for (int h = 0; h < 2; ++h) {
            const double fh = (h + 2) * f;
            *figures[h] =
                fh <= settings.toHz * (1 + 1e-9)
                    ? 20 * std::log10(
                               ReadAt(z.harmonic[h], fh, binHz, fraction, settings.fromHz, settings.toHz).magnitude /
                               std::abs(BandHighPass(fh, sweep.StartHz(), fs)) / fundamental)
                    : nan;
        }
        result.points.push_back(p);
    }
}

} // namespace

ResponseResult SweepResponse::Analyze(std::span<const float> left, std::span<const float> right, Reference reference,
                                      Smoothing smoothing)
{
    ResponseResult result;
    const double fs = m_sweep.GetSettings().sampleRate;
    const bool twoChannels = reference == Reference::Right;
    const size_t nRec = left.size();
    if (nRec < m_sweep.Samples().size() || (twoChannels && right.size() != nRec)) {
        result.status = ResponseResult::Status::Truncated;
        return result;
    }
    bool clipped = false;
    if (!ReadInputs(left, right, twoChannels, &clipped, &result.peakDbfs))
        return result;

    // Room behind the recording for the harmonics' responses, which come
    // out at negative times and wrap round to the end.
    const double advance[5] = {0, 0, m_sweep.HarmonicAdvance(2), m_sweep.HarmonicAdvance(3),
                               m_sweep.HarmonicAdvance(4)};
    const size_t n = NextPowerOfTwo(nRec + 2 * static_cast<size_t>(std::ceil(advance[4])));
    m_pImpl->MakeInverse(m_sweep, n);

    std::vector<Complex> leftH, timingH;
    std::vector<double> leftIr, timingIr;
    m_pImpl->Deconvolve(left, n, &leftH, &leftIr);
    if (twoChannels)
        m_pImpl->Deconvolve(right, n, &timingH, &timingIr);

    // The recording may have started a little after the sweep's lead did:
    // delays down to minus half the lead count, well clear of the 2nd
    // harmonic's response further back.
    const size_t lead = m_sweep.LeadSamples();
    const double latency = PeakOf(twoChannels ? timingH : leftH, twoChannels ? timingIr : leftIr,
                                  static_cast<long>(lead / 2), static_cast<long>(std::min(nRec - lead, n / 2)));
    result.latencySamples = latency;
    result.latencyMs = latency / fs * 1000;
    if (!ReadSignalAndNoise(m_sweep, left, right, twoChannels, clipped, result))
        return result;

    IrWindow windows[4];
    PlaceWindows(advance, latency, fs, windows);
    const size_t m = std::max<size_t>(NextPowerOfTwo(4 * windows[1].length), 65536);
    WindowedSpectra z;
    z.linear = m_pImpl->WindowSpectrum(leftIr, windows[1], m);
    z.measured = z.linear;
    if (twoChannels) {
        const std::vector<Complex> straight = m_pImpl->WindowSpectrum(timingIr, windows[1], m);
        for (size_t k = 0; k < z.measured.size(); ++k)
            z.measured[k] = std::abs(straight[k]) > 0 ? z.measured[k] / straight[k] : Complex(0);
    }
    z.harmonic[0] = m_pImpl->WindowSpectrum(leftIr, windows[2], m);
    z.harmonic[1] = m_pImpl->WindowSpectrum(leftIr, windows[3], m);
    ReadPoints(m_sweep, z, fs / static_cast<double>(m), twoChannels, smoothing, result);
    return result;
}
