// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SpectrumAnalysis.h"

#include "analysis/Fft.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

double g_dFftInput[FFT_MAX_POINTS];
double g_dGlobalMax = 0.0;

namespace {

const char SPECTRUM_READOUT_FORMAT[] = "最大值:%.2E  直流比:%.2f  频率：%.0fHz 全局最大:%.2E  ";

// The read-out always uses a decimal point: the user-interface toolkit puts
// the process into the user's locale, which may have a decimal comma.
locale_t ClassicLocale()
{
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return s_locale;
}

} // namespace

bool SpectrumByteCountIsValid(int byteCount)
{
    return byteCount >= 8 && byteCount <= FFT_MAX_POINTS * 4 && FftIsValidLength(static_cast<uint32_t>(byteCount / 4));
}

int AnalyseSpectrum(const int16_t* samples, int byteCount, double* pReal, double* pImag)
{
    if (samples == nullptr || pReal == nullptr || pImag == nullptr || !SpectrumByteCountIsValid(byteCount))
        return 0;
    const int n = byteCount / 4;
    for (int f = 0; f < n; ++f)
        g_dFftInput[f] = static_cast<double>(samples[2 * f]);
    FftCompute(static_cast<uint32_t>(n), false, g_dFftInput, nullptr, pReal, pImag);

    // Bin 0 is squared like the others but never becomes the peak; the strict
    // comparison keeps the lowest of equal bins.
    const int binCount = byteCount / 8;
    double dMaxPower = 0.0;
    int peakBin = 0;
    for (int k = 0; k < binCount; ++k) {
        const double p = pImag[k] * pImag[k] + pReal[k] * pReal[k];
        pReal[k] = p;
        if (p > dMaxPower && k != 0) {
            dMaxPower = p;
            peakBin = k;
        }
    }
    return peakBin;
}

std::string FormatSpectrumReadout(const double* power, int binCount, int peakBin, uint32_t rate)
{
    if (power == nullptr || binCount < 1 || peakBin < 0 || peakBin >= binCount)
        return std::string();
    const double dPeak = power[peakBin];
    if (dPeak > g_dGlobalMax)
        g_dGlobalMax = dPeak;
    const double dFrequency = static_cast<double>(rate) * 0.5 * peakBin / binCount;
    // A silent left channel has no peak to compare with: it reads 0.00
    // rather than 0/0.
    const double dDcRatio = dPeak > 0.0 ? power[0] / dPeak : 0.0;

    const locale_t previous = uselocale(ClassicLocale());
    const int nLength = std::snprintf(nullptr, 0, SPECTRUM_READOUT_FORMAT, dPeak, dDcRatio, dFrequency, g_dGlobalMax);
    std::string strText;
    if (nLength > 0) {
        strText.resize(static_cast<size_t>(nLength));
        std::snprintf(strText.data(), strText.size() + 1, SPECTRUM_READOUT_FORMAT, dPeak, dDcRatio, dFrequency,
                      g_dGlobalMax);
    }
    uselocale(previous);
    return strText;
}

double SpectrumBarFraction(double v, double peak)
{
    return peak > 0.0 ? v / peak : 0.0;
}
