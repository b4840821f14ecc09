// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Intermodulation.h"

#include "analysis/ToneComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// A tone stands out when its lobe holds this many times the noise of as
// many bins (20 dB), as ToneComponents has it for the test tone ...
constexpr double kOverNoise = 100.0;
// ... and this share of the whole window's power, above the transform's
// rounding.
constexpr double kOverRounding = 1e-14;

// A ratio of 0.01 gives -40 dB. A zero ratio gives -inf, which the reports carry as a value of its
// own rather than an error.
double AmplitudeDb(double dRatio)
{
    return 20.0 * std::log10(dRatio);
}

// The leading term is printed without a sign, because the lambda takes the absolute value, so at
// least one of m and n must be positive. Every pair that Products makes meets this: (-3, 1) gives
// "f2-3f1" and (2, -1) gives "2f1-f2". With both positive, f2 leads.
std::string Label(int m, int n)
{
    // "2f1-f2", "f2+3f1": the positive term first.
    auto term = [](int k, const char* name) {
        const int a = std::abs(k);
        return (a == 1 ? std::string() : std::to_string(a)) + name;
    };
    const bool f2First = n > 0;
    const int first = f2First ? n : m, second = f2First ? m : n;
    const char* firstName = f2First ? "f2" : "f1";
    const char* secondName = f2First ? "f1" : "f2";
    return term(first, firstName) + (second < 0 ? "-" : "+") + term(second, secondName);
}

// The frequency keeps its sign: f1 = 3000 and f2 = 7000 with m = -3 gives -2000 Hz, which Check
// then refuses. Amplitude and db stay 0 until Analyze and Figures fill them in.
ImdProduct Product(int m, int n, const ImdSettings& s)
{
    ImdProduct p;
    p.m = m;
    p.n = n;
    p.frequencyHz = m * s.f1Hz + n * s.f2Hz;
    p.order = std::abs(m) + std::abs(n);
    p.label = Label(m, n);
    return p;
}

// The power of the main lobe about a frequency of dBin bins.
double LobePower(const std::vector<double>& power, double dBin)
{
    const int nHalf = static_cast<int>(power.size()) - 1;
    // Clamped to the bins that exist, 0 to nHalf. The strict test in the loop then drops a bin
    // exactly kLobeBins away: with 8, a centre at bin 100 sums 93 to 107, which is 15 bins, while
    // a centre at 100.5 sums 16.
    const int from = std::max(0, static_cast<int>(std::ceil(dBin - ToneComponents::kLobeBins)));
    const int to = std::min(nHalf, static_cast<int>(std::floor(dBin + ToneComponents::kLobeBins)));
    double dSum = 0;
    for (int k = from; k <= to; ++k)
        if (std::fabs(k - dBin) < ToneComponents::kLobeBins)
            dSum += power[static_cast<size_t>(k)];
    return dSum;
}

// The noise per bin: the median of the bins clear of DC and half the rate,
// which the few lobes of tones and products do not move, as the mean of
// exponentially spread powers (median = mean ln 2).
double NoiseDensity(const std::vector<double>& power)
{
    const auto lobe = static_cast<size_t>(ToneComponents::kLobeBins);
    // Too short a spectrum leaves no band to take a median of; a density of 0 then leaves only the
    // rounding test to decide in Analyze.
    if (power.size() <= 2 * lobe + 1)
        return 0;
    // A copy, because nth_element reorders its range and the caller still needs the powers in bin
    // order.
    std::vector<double> band(power.begin() + static_cast<long>(lobe), power.end() - static_cast<long>(lobe));
    const auto middle = band.begin() + static_cast<long>(band.size() / 2);
    std::nth_element(band.begin(), middle, band.end());
    return *middle / std::log(2.0);
}

} // namespace

// The struct's own defaults are the SMPTE tones, so only CCIF has anything to change.
ImdSettings ImdSettings::For(ImdStandard standard)
{
    ImdSettings s;
    s.standard = standard;
    if (standard == ImdStandard::Ccif) {
        s.f1Hz = 19000;
        s.f2Hz = 20000;
        s.ratio = 1;
    }
    return s;
}

const char* ImdStandardName(ImdStandard standard)
{
    return standard == ImdStandard::Ccif ? "ccif" : "smpte";
}

// The match is exact and case-sensitive. On an unknown name the output keeps its former value.
bool ImdStandardFromName(const std::string& name, ImdStandard& standard)
{
    if (name == "smpte" || name == "ccif") {
        standard = name == "ccif" ? ImdStandard::Ccif : ImdStandard::Smpte;
        return true;
    }
    return false;
}

// The order of the list is a contract: Figures groups the products into orders by index, and
// Combine pairs them across reports by index. The SMPTE defaults give 6940, 7060, 6880, 7120, 6820
// and 7180 Hz, lower sideband first; CCIF gives 1000, 18000 and 21000 Hz.
std::vector<ImdProduct> Intermodulation::Products(const ImdSettings& settings)
{
    if (settings.standard == ImdStandard::Ccif)
        return {Product(-1, 1, settings), Product(2, -1, settings), Product(-1, 2, settings)};
    std::vector<ImdProduct> products;
    for (int n = 1; n <= 3; ++n) {
        products.push_back(Product(-n, 1, settings));
        products.push_back(Product(n, 1, settings));
    }
    return products;
}

// The first fault found decides the status, and the window comes first because the bin width is
// divided by its length. pWhich is written only for a fault tied to a particular tone or product;
// otherwise it keeps what it held.
ImdStatus Intermodulation::Check(const ImdSettings& settings, double sampleRate, int nSamples, std::string* pWhich)
{
    // The bit test holds for powers of two, as 65536 & 65535 is 0, but also for 0 itself, so it
    // needs the range test beside it.
    const bool bValidLength = nSamples >= ToneAnalyzer::kMinWindow && nSamples <= ToneAnalyzer::kMaxWindow &&
                              (nSamples & (nSamples - 1)) == 0;
    // Written as a negated comparison so that NaN is refused too.
    if (!bValidLength || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return ImdStatus::BadWindow;
    const double dBinHz = sampleRate / nSamples;
    const double dHalf = nSamples / 2.0;
    const double dLobe = ToneComponents::kLobeBins;
    // Clear of the DC lobe and of half the rate.
    auto inBand = [&](double dHz) {
        const double dBin = dHz / dBinHz;
        // The lower limit is two half-lobes, one for DC and one for the component; it also turns
        // away negative frequencies. At 48000 Hz and 65536 samples a bin is 0.73 Hz, so the limit
        // is about 11.7 Hz and 60 Hz passes at bin 81.9.
        return std::isfinite(dBin) && dBin >= 2 * dLobe && dBin + dLobe <= dHalf;
    };
    // Each component by its name and frequency, for the caller's message.
    std::vector<std::pair<double, std::string>> components;
    auto name = [](const std::string& label, double dHz) {
        char text[48];
        std::snprintf(text, sizeof text, " at %g Hz", dHz);
        return label + text;
    };
    for (const auto& [label, hz] : {std::pair{"f1", settings.f1Hz}, std::pair{"f2", settings.f2Hz}}) {
        if (!inBand(hz)) {
            if (pWhich != nullptr)
                *pWhich = name(label, hz);
            return ImdStatus::ToneOutOfBand;
        }
        components.emplace_back(hz, name(label, hz));
    }
    if (!(settings.ratio > 0) || !std::isfinite(settings.ratio))
        return ImdStatus::ToneOutOfBand;
    for (const ImdProduct& p : Products(settings)) {
        if (!inBand(p.frequencyHz)) {
            if (pWhich != nullptr)
                *pWhich = name(p.label, p.frequencyHz);
            return ImdStatus::ProductOutOfBand;
        }
        components.emplace_back(p.frequencyHz, name(p.label, p.frequencyHz));
    }
    // Once sorted by frequency, only neighbours need comparing. Two lobes stay apart when their
    // centres are at least two half-lobes away from each other; otherwise the same bins would
    // count towards both components.
    std::sort(components.begin(), components.end());
    for (size_t i = 1; i < components.size(); ++i) {
        if (components[i].first - components[i - 1].first < 2 * dLobe * dBinHz) {
            if (pWhich != nullptr)
                *pWhich = components[i - 1].second + " and " + components[i].second;
            return ImdStatus::TooClose;
        }
    }
    return ImdStatus::Ok;
}

const char* Intermodulation::StatusText(ImdStatus status)
{
    // There is no default case, so a compiler can warn when a new status is left out. BadWindow
    // and any value outside the enumeration share the text at the end.
    switch (status) {
    case ImdStatus::Ok:
        return "measured";
    case ImdStatus::NoSignal:
        return "the two tones did not both come back above the noise";
    case ImdStatus::Overload:
        return "the input overloaded (samples at full scale)";
    case ImdStatus::ToneOutOfBand:
        return "a tone lies too near 0 Hz or at or above half the rate";
    case ImdStatus::ProductOutOfBand:
        return "an intermodulation product lies at or below 0 Hz or at or above half the rate";
    case ImdStatus::TooClose:
        return "the tones and their products lie too close together to be told apart";
    case ImdStatus::BadWindow:
        break;
    }
    return "the samples cannot be analysed";
}

// Each early return leaves the figures at 0 and the product list empty. The spectrum is kept in a
// member that every call overwrites, so one object must not analyse on two threads at once.
ImdReport Intermodulation::Analyze(const float* pSamples, int nSamples, double dSampleRate, const ImdSettings& settings)
{
    ImdReport report;
    // Must pass before any lobe is summed: it ensures that the lobes fit inside the spectrum and
    // do not overlap.
    report.status = Check(settings, dSampleRate, nSamples);
    if (report.status != ImdStatus::Ok)
        return report;
    bool bOverload = false;
    if (!m_analyzer.PowerPerBin(pSamples, nSamples, dSampleRate, m_power, bOverload)) {
        report.status = ImdStatus::BadWindow;
        return report;
    }
    const double dBinHz = dSampleRate / nSamples;
    const double dDensity = NoiseDensity(m_power);
    double dTotal = 0;
    for (double p : m_power)
        dTotal += p;
    // The bins in a lobe centred on a bin, to scale the noise density up to a lobe's worth of
    // noise.
    const double dLobeBins = 2 * ToneComponents::kLobeBins - 1;
    const double dP1 = LobePower(m_power, settings.f1Hz / dBinHz);
    const double dP2 = LobePower(m_power, settings.f2Hz / dBinHz);
    // Both tests are strict, so silence, with 0 on both sides, does not stand out. The second
    // matters for digitally clean input, where the density is close to nothing and rounding
    // residue could pass the first.
    auto standsOut = [&](double dP) { return dP > kOverNoise * dDensity * dLobeBins && dP > kOverRounding * dTotal; };
    if (!standsOut(dP1) || !standsOut(dP2)) {
        report.status = ImdStatus::NoSignal;
        return report;
    }
    // Set only after the tone test, so an overloaded window that lacks a tone reports NoSignal.
    report.status = bOverload ? ImdStatus::Overload : ImdStatus::Ok;
    report.standard = settings.standard;
    // A sine of peak A has power A squared over 2: a lobe power of 0.5 gives amplitude 1, which is
    // 0 dBFS.
    report.f1Amplitude = std::sqrt(2 * dP1);
    report.f2Amplitude = std::sqrt(2 * dP2);
    // The noise of a lobe and 3 dB, as for the harmonics (ToneAnalyzer): a
    // lobe of noise alone seldom reads above it.
    report.floorAmplitude = std::sqrt(2 * 2 * dDensity * dLobeBins);
    report.products = Products(settings);
    for (ImdProduct& p : report.products)
        p.amplitude = std::sqrt(2 * LobePower(m_power, p.frequencyHz / dBinHz));
    // Comes last, since it reads the standard, the floor and all the amplitudes set above.
    Figures(report);
    return report;
}

// The figures of a report from its amplitudes.
void Intermodulation::Figures(ImdReport& report)
{
    report.f1Dbfs = AmplitudeDb(report.f1Amplitude);
    report.f2Dbfs = AmplitudeDb(report.f2Amplitude);
    const bool bSmpte = report.standard == ImdStandard::Smpte;
    // Not zero here, as both tones have passed the test in Analyze. For CCIF tones of 0.25 each it
    // is 0.5, so a product of 0.005 reads -40 dB.
    report.reference = bSmpte ? report.f2Amplitude : report.f1Amplitude + report.f2Amplitude;
    report.floorDb = AmplitudeDb(report.floorAmplitude / report.reference);
    double dSum = 0; // of the squared amplitudes
    for (ImdProduct& p : report.products) {
        p.db = AmplitudeDb(p.amplitude / report.reference);
        dSum += p.amplitude * p.amplitude;
    }
    // Six SMPTE sidebands of 0.001 against an f2 of 0.1 give sqrt(6) x 0.001 / 0.1, or 2.45 %,
    // which is -32.2 dB.
    report.imdPercent = 100 * std::sqrt(dSum) / report.reference;
    report.imdDb = AmplitudeDb(report.imdPercent / 100);
    // The orders: SMPTE's sideband pairs in turn; CCIF's d2 alone, then the
    // two of d3.
    std::vector<std::vector<size_t>> orders;
    if (bSmpte)
        orders = {{0, 1}, {2, 3}, {4, 5}};
    else
        orders = {{0}, {1, 2}};
    // Combine passes a copy of a finished report, whose old entries would otherwise stay ahead of
    // the new ones.
    report.orderPercent.clear();
    report.orderDb.clear();
    for (const std::vector<size_t>& order : orders) {
        double dOrder = 0;
        for (size_t i : order)
            dOrder += report.products[i].amplitude * report.products[i].amplitude;
        report.orderPercent.push_back(100 * std::sqrt(dOrder) / report.reference);
        report.orderDb.push_back(AmplitudeDb(std::sqrt(dOrder) / report.reference));
    }
}

// No reports at all give a default report, whose status is BadWindow.
ImdReport Intermodulation::Combine(const std::vector<ImdReport>& reports)
{
    if (reports.empty())
        return {};
    // The first window that holds no figures says why; else overload in any
    // window flags them all.
    ImdStatus worst = ImdStatus::Ok;
    for (const ImdReport& r : reports) {
        if (r.status != ImdStatus::Ok && r.status != ImdStatus::Overload) {
            ImdReport none;
            none.status = r.status;
            return none;
        }
        if (r.status == ImdStatus::Overload)
            worst = ImdStatus::Overload;
    }
    // The copy supplies what the windows share: the standard and the products' labels, orders and
    // frequencies. The amplitudes are replaced below.
    ImdReport c = reports.front();
    c.status = worst;
    const auto n = static_cast<double>(reports.size());
    // A root mean square, so that powers are averaged: 0.3 and 0.4 give 0.354, not 0.35.
    auto mean = [&](auto amplitude) {
        double dSum = 0;
        for (const ImdReport& r : reports)
            dSum += amplitude(r) * amplitude(r);
        return std::sqrt(dSum / n);
    };
    c.f1Amplitude = mean([](const ImdReport& r) { return r.f1Amplitude; });
    c.f2Amplitude = mean([](const ImdReport& r) { return r.f2Amplitude; });
    c.floorAmplitude = mean([](const ImdReport& r) { return r.floorAmplitude; });
    // Products are matched by index alone, so all reports must come from the same settings.
    for (size_t i = 0; i < c.products.size(); ++i)
        c.products[i].amplitude = mean([i](const ImdReport& r) { return r.products[i].amplitude; });
    // Percentages and decibels are worked out afresh from the averaged amplitudes, because a mean
    // of decibels is not the decibel value of the mean power.
    Figures(c);
    return c;
}
