// SPDX-License-Identifier: GPL-3.0-or-later
// Spectrum analysis of one audio buffer: the power spectrum of its left
// channel, the peak bin and the read-out text. The spectrum view calls
// AnalyseSpectrum for every shown buffer, draws the bars from the power
// spectrum and puts FormatSpectrumReadout's text into its caption.
#pragma once

#include <cstdint>
#include <string>

constexpr int FFT_MAX_POINTS = 4096;

// The transform's real input; static storage, zero at start.
extern double g_dFftInput[FFT_MAX_POINTS];
// The largest peak power read out since the program started; never reset.
extern double g_dGlobalMax;

// True when byteCount is 8 to 16384 and its frame count (byteCount / 4) is a
// power of two: the buffers AnalyseSpectrum accepts.
bool SpectrumByteCountIsValid(int byteCount);

// Copies the left channel of `samples` (byteCount bytes of interleaved 16-bit
// stereo) into g_dFftInput, transforms it forward into pReal/pImag
// (FFT_MAX_POINTS each) and writes the power spectrum over
// pReal[0..byteCount/8-1]. Returns the peak bin: the lowest bin from 1 upwards
// with the largest power, or 0 when no such bin has a power above zero.
// A byteCount that SpectrumByteCountIsValid rejects, or a null pointer, reads
// and writes nothing and returns 0; the caller must then not draw.
int AnalyseSpectrum(const int16_t* samples, int byteCount, double* pReal, double* pImag);

// The read-out of a power spectrum: raises g_dGlobalMax to the peak power and
// returns the text with peak power, DC ratio, peak frequency at `rate` and
// g_dGlobalMax. A silent spectrum (peak power 0) reads DC ratio 0.00.
// Returns an empty text and leaves g_dGlobalMax alone when power is null,
// binCount is below 1 or peakBin is outside 0..binCount-1.
std::string FormatSpectrumReadout(const double* power, int binCount, int peakBin, uint32_t rate);

// Height of a bar of value v as a fraction of the peak power: v / peak, or 0
// when the peak is not above 0 (a silent buffer draws no bars).
double SpectrumBarFraction(double v, double peak);
