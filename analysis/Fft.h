// SPDX-License-Identifier: GPL-3.0-or-later
// Radix-2 complex FFT over separate real and imaginary arrays. The spectrum
// analysis calls it once per shown audio buffer (forward, 2048 real points);
// the inverse direction is there for completeness and for checking a forward
// transform. Its results are defined to the last bit by the radix-2 order of
// operations with twiddle factors from a recurrence; it does the same
// operations, two or four butterflies side by side (four with AVX), and
// takes the twiddle factors from tables filled by that recurrence, made on
// the first transform of each length up to 65536 points and kept (longer
// lengths make their table per call). Safe to call from several threads.
#pragma once

#include <cstdint>

// True when n is a power of two of at least 2.
bool FftIsValidLength(uint32_t n);

// Position of the lowest set bit of n (log2 n for a valid length); 0 when n
// is below 2 or odd.
uint32_t FftIndexBits(uint32_t n);

// The low `bits` bits of `index` in reversed order; 0 when bits is 0.
uint32_t FftReverseIndex(uint32_t index, uint32_t bits);

// Transforms n points from realIn/imagIn into realOut/imagOut. The forward
// direction computes X[k] = sum x[t] e^(+2 pi i kt/n), unscaled; the inverse
// uses the opposite sign and divides by n. imagIn may be null (all zero). A
// null realIn, realOut or imagOut, or an invalid n, leaves the outputs
// untouched. Inputs and outputs must be distinct arrays.
void FftCompute(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut, double* imagOut);

// FftCompute with two butterflies side by side, as on processors without AVX;
// the tests check it gives the same bits there too.
void FftComputeTwoLanes(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut,
                        double* imagOut);
