// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/OctaveBands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// G = 10^(3/10), the base-ten octave ratio.
const double kLog10G = 0.3;

// The R10 series the standard rounds mid-band frequencies to: the mantissas
// of 10^(n/10) for n = 0..9.
const double kR10[10] = {1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0};

// Odd b puts band 0 on 1 kHz; even b shifts the series by half a band, so 1 kHz falls on the edge
// between bands -1 and 0. For b = 6 their exponents are -1/12 and +1/12.
double Exponent(OctaveBands::Fraction fraction, int x)
{
    const int b = static_cast<int>(fraction);
    if (b % 2 == 1)
        return static_cast<double>(x) / b;
    return (2.0 * x + 1.0) / (2.0 * b);
}

// Needs v > 0, as it goes through the logarithm. 1059.25 has scale 10, so it becomes 106 tens,
// 1060.
double RoundToThreeFigures(double v)
{
    const double scale = std::pow(10.0, std::floor(std::log10(v)) - 2.0);
    return std::round(v / scale) * scale;
}

} // namespace

double OctaveBands::MidHz(Fraction fraction, int x)
{
    return 1000.0 * std::pow(10.0, kLog10G * Exponent(fraction, x));
}

double OctaveBands::NominalHz(Fraction fraction, int x)
{
    const int b = static_cast<int>(fraction);
    if (b != 1 && b != 3)
        return RoundToThreeFigures(MidHz(fraction, x));
    // 1000 G^(x/b) = 10^(3 + n/10) with n = 3x/b tenths of a decade.
    const int n = 3 * x / b;
    // Division rounded down, since C++ truncates towards zero and a negative step would index
    // before kR10. Band -16 of 1/3 octave has n = -16, hence decade -2 and step 4: 2.5 x 10^1 = 25
    // Hz.
    const int decade = n >= 0 ? n / 10 : -((-n + 9) / 10);
    const int step = n - 10 * decade;
    // Round to the series' own digits so 31.5 stays 31.5, not 31.499999.
    return std::round(kR10[step] * std::pow(10.0, 3 + decade) * 1000.0) / 1000.0;
}

std::string OctaveBands::Label(double dNominalHz)
{
    char text[32];
    // %g drops trailing zeros, so 1000 gives "1k" and 12500 gives "12.5k".
    if (dNominalHz >= 1000.0)
        std::snprintf(text, sizeof text, "%gk", dNominalHz / 1000.0);
    else
        std::snprintf(text, sizeof text, "%g", dNominalHz);
    return text;
}

OctaveBands::OctaveBands(Fraction fraction, double dSampleRate) : m_fraction(fraction), m_dRate(dSampleRate)
{
    // Leaves m_bands empty. The loop below relies on this check: it ends only by passing half the
    // rate, which an infinite or NaN rate would never let it do.
    if (!std::isfinite(dSampleRate) || dSampleRate <= 0)
        return;
    const int b = static_cast<int>(fraction);
    // G^(1/(2b)), the ratio from mid-band to either edge: about 1.122 for 1/3 octave, so the 1 kHz
    // band runs from 891 to 1122 Hz.
    const double halfWidth = std::pow(10.0, kLog10G / (2.0 * b));
    // The lowest x whose mid-band frequency reaches 10 Hz, allowing for
    // rounding at exactly 10 Hz (x = -20 for 1/3).
    int x = static_cast<int>(std::floor(b * std::log10(kLowestMidHz / 1000.0) / kLog10G)) - 1;
    // The starting x is one below the estimate, so a logarithm rounded either way cannot skip the
    // first band; this walks up to it.
    while (MidHz(fraction, x) < kLowestMidHz * (1 - 1e-9))
        ++x;
    for (;; ++x) {
        Band band;
        band.index = x;
        band.midHz = MidHz(fraction, x);
        band.lowHz = band.midHz / halfWidth;
        band.highHz = band.midHz * halfWidth;
        // Tested before the band is stored, so no band is cut short at half the rate. Upper edges
        // rise with x, so the first that fails ends the list.
        if (band.highHz > dSampleRate / 2)
            break;
        band.nominalHz = NominalHz(fraction, x);
        band.label = Label(band.nominalHz);
        m_bands.push_back(band);
    }
}

size_t OctaveBands::FirstResolvedBand(double dBinHz) const
{
    for (size_t i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].highHz - m_bands[i].lowHz >= kMinBinsPerBand * dBinHz)
            return i;
    }
    return m_bands.size();
}

OctaveBands::Span OctaveBands::SpanOf(double dLowHz, double dHighHz, double dBinHz, size_t nBins) const
{
    // Bin k's strip is [(k - 1/2) w, (k + 1/2) w].
    Span span;
    const int top = static_cast<int>(nBins) - 1;
    // Adding 1/2 finds the bin whose strip holds the edge. With 10 Hz bins an edge at 34 Hz gives
    // floor(3.9) = 3, whose strip is 25 to 35 Hz; a band starting there gets 0.1 of that bin. The
    // clamp needs nBins of at least 1.
    span.first = std::clamp(static_cast<int>(std::floor(dLowHz / dBinHz + 0.5)), 0, top);
    span.last = std::clamp(static_cast<int>(std::floor(dHighHz / dBinHz + 0.5)), 0, top);
    auto share = [&](int k) {
        const double a = (k - 0.5) * dBinHz;
        const double z = (k + 0.5) * dBinHz;
        // Clipped at both edges, so a band narrower than one strip gets just its own width: 31 to
        // 34 Hz inside bin 3 is a share of 0.3.
        return std::max(0.0, std::min(z, dHighHz) - std::max(a, dLowHz)) / dBinHz;
    };
    span.firstShare = share(span.first);
    span.lastShare = share(span.last);
    return span;
}

void OctaveBands::MakeLayout(size_t nBins, double dBinHz, Weighting w)
{
    // All three values that the gains and spans depend on, besides the bands, which are fixed at
    // construction. The initial bin count of 0 never matches, because Analyse refuses fewer than
    // two bins.
    if (nBins == m_nLayoutBins && dBinHz == m_dLayoutBinHz && w == m_layoutWeighting)
        return;
    m_gain.resize(nBins);
    for (size_t k = 0; k < nBins; ++k)
        m_gain[k] = BandWeighting::PowerGain(w, static_cast<double>(k) * dBinHz);
    m_spans.clear();
    for (const Band& band : m_bands)
        m_spans.push_back(SpanOf(band.lowHz, band.highHz, dBinHz, nBins));
    // The overall level takes every bin up to the last in full.
    const double lowest = m_bands.empty() ? 0.0 : m_bands.front().lowHz;
    // The upper edge is the end of the last bin's strip, half a bin past half the rate, which
    // gives that bin a share of 1.
    m_overall = SpanOf(lowest, (static_cast<double>(nBins) - 0.5) * dBinHz, dBinHz, nBins);
    m_nLayoutBins = nBins;
    m_dLayoutBinHz = dBinHz;
    m_layoutWeighting = w;
}

double OctaveBands::Sum(const std::vector<double>& power, const Span& span) const
{
    if (span.last < span.first)
        return 0;
    const auto f = static_cast<size_t>(span.first);
    const auto l = static_cast<size_t>(span.last);
    // Both ends are the same bin and carry the same share; adding both would count it twice.
    if (f == l)
        return power[f] * m_gain[f] * span.firstShare;
    double sum = power[f] * m_gain[f] * span.firstShare + power[l] * m_gain[l] * span.lastShare;
    for (size_t k = f + 1; k < l; ++k)
        sum += power[k] * m_gain[k];
    return sum;
}

bool OctaveBands::Analyse(const std::vector<double>& power, double dBinHz, double dEnbwBins, Weighting w,
                          BandLevels& out)
{
    if (power.size() < 2 || !(dBinHz > 0) || !(dEnbwBins > 0) || !std::isfinite(dEnbwBins))
        return false;
    const double span = static_cast<double>(power.size() - 1) * dBinHz;
    // The bins must reach half the rate the bands were made for, within rounding: 32769 bins of
    // 48000 / 65536 Hz span 24000 Hz.
    if (std::fabs(span - m_dRate / 2) > 1e-9 * m_dRate)
        return false;
    for (double p : power) {
        if (!std::isfinite(p) || p < 0)
            return false;
    }
    // All checks come before this, so a refused spectrum changes neither the kept layout nor
    // `out`.
    MakeLayout(power.size(), dBinHz, w);
    out.power.resize(m_spans.size());
    for (size_t i = 0; i < m_spans.size(); ++i)
        out.power[i] = Sum(power, m_spans[i]) / dEnbwBins;
    out.overall = Sum(power, m_overall) / dEnbwBins;
    return true;
}

double OctaveBands::Dbfs(double dPower)
{
    return dPower > 0 ? 10.0 * std::log10(dPower) : -std::numeric_limits<double>::infinity();
}

double OctaveBands::Dbv(double dPower, const Calibration& calibration)
{
    if (!calibration.InputCalibrated())
        return std::numeric_limits<double>::quiet_NaN();
    // Full scale at 2 V rms adds 6.02 dB, so a full-scale sine reads +6.02 dBV.
    return Dbfs(dPower) + 20.0 * std::log10(calibration.inputVrmsAtFullScale);
}
