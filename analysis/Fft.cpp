// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Fft.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr double FFT_TWO_PI = 6.283185307179586;

// Two doubles in one register. Every arithmetic operation on it is the same
// IEEE operation applied to each half, so two butterflies done side by side
// give the same bits as the two done one after the other.
typedef double DoublePair __attribute__((vector_size(16)));

DoublePair LoadPair(const double* p)
{
    DoublePair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StorePair(double* p, DoublePair v)
{
    std::memcpy(p, &v, sizeof v);
}

// Four doubles in one register (AVX), used the same way: each lane does the
// same IEEE operations as a scalar butterfly would. Values of this type never
// cross a call: the helpers that take or return them are inlined into the
// one function compiled for AVX, so the warning about their calling
// convention without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double DoubleQuad __attribute__((vector_size(32)));

// The twiddle factors of one stage. Four sine and cosine values seed a
// three-term recurrence whose t-th step gives cos(t*delta) and sin(t*delta);
// the transform's results are defined by exactly this recurrence, with its
// rounding, so the factors must never come from direct sin/cos calls. A table
// filled by running this same recurrence (TwiddleTable) holds the same bits.
struct StageTwiddle {
    StageTwiddle(double dAngle, uint32_t nBlockSize)
    {
        const double dDelta = dAngle / static_cast<double>(nBlockSize);
        const double dSm2 = std::sin(dDelta * -2.0);
        const double dSm1 = std::sin(-dDelta);
        const double dCm2 = std::cos(dDelta * -2.0);
        const double dCm1 = std::cos(-dDelta);
        m_dW = dCm1 * 2.0;
        m_dAr2 = dCm2;
        m_dAr1 = dCm1;
        m_dAi2 = dSm2;
        m_dAi1 = dSm1;
    }

    void Next(double& dAr0, double& dAi0)
    {
        dAr0 = m_dAr1 * m_dW - m_dAr2;
        m_dAr2 = m_dAr1;
        m_dAr1 = dAr0;
        dAi0 = m_dAi1 * m_dW - m_dAi2;
        m_dAi2 = m_dAi1;
        m_dAi1 = dAi0;
    }

    double m_dW, m_dAr1, m_dAr2, m_dAi1, m_dAi2;
};

// One butterfly: the lower element x is turned by the twiddle w and then
// subtracted from and added to the upper element y, in this fixed order.
template <typename T> __attribute__((always_inline)) inline void Butterfly(T& yr, T& yi, T& xr, T& xi, T wr, T wi)
{
    const T tr = wr * xr - wi * xi;
    const T ti = wi * xr + wr * xi;
    xr = yr - tr;
    xi = yi - ti;
    yr = yr + tr;
    yi = yi + ti;
}

// Steps a bit-reversed counter on by one: the carry of the increment runs
// from the top bit downwards.
inline uint32_t NextReversed(uint32_t nReversed, uint32_t nTopBit)
{
    while (nReversed & nTopBit) {
        nReversed ^= nTopBit;
        nTopBit >>= 1;
    }
    return nReversed | nTopBit;
}

// Bit-reversed copy followed by the stages of block size 2 and 4, done in one
// pass: output elements 4q..4q+3 come from input rev(4q) + {0, n/2, n/4, 3n/4}
// and only ever meet each other in those two stages. Needs n >= 4.
void FirstTwoStages(uint32_t n, double dAngle, const double* realIn, const double* imagIn, double* realOut,
                    double* imagOut)
{
    StageTwiddle stage2(dAngle, 2), stage4(dAngle, 4);
    double dA1r, dA1i, dB0r, dB0i, dB1r, dB1i;
    stage2.Next(dA1r, dA1i);
    stage4.Next(dB0r, dB0i);
    stage4.Next(dB1r, dB1i);

    const uint32_t nQuarter = n >> 2;
    const uint32_t nOffset[4] = {0, n >> 1, nQuarter, (n >> 1) + nQuarter};
    uint32_t nReversed = 0; // rev(4q), counted over the bits of a quarter
    for (uint32_t q = 0; q < nQuarter; ++q) {
        double r[4], im[4];
        for (int k = 0; k < 4; ++k) {
            r[k] = realIn[nReversed + nOffset[k]];
            im[k] = imagIn ? imagIn[nReversed + nOffset[k]] : 0.0;
        }
        Butterfly(r[0], im[0], r[1], im[1], dA1r, dA1i);
        Butterfly(r[2], im[2], r[3], im[3], dA1r, dA1i);
        Butterfly(r[0], im[0], r[2], im[2], dB0r, dB0i);
        Butterfly(r[1], im[1], r[3], im[3], dB1r, dB1i);
        for (int k = 0; k < 4; ++k) {
            realOut[4 * q + k] = r[k];
            imagOut[4 * q + k] = im[k];
        }
        nReversed = NextReversed(nReversed, nQuarter >> 1);
    }
}

// One stage of block size 8 or more. Every block seeds the recurrence with the
// same four values, so the twiddle of butterfly t is the same in every block:
// running t in the outer loop computes each twiddle once and applies it to all
// blocks, and each butterfly still does exactly the same operations on the
// same values. Four twiddles at a time feed two pairs of neighbouring
// butterflies.
void LaterStage(uint32_t n, uint32_t nBlockSize, double dAngle, double* realOut, double* imagOut)
{
    const uint32_t nBlockEnd = nBlockSize >> 1;
    StageTwiddle stage(dAngle, nBlockSize);
    for (uint32_t t = 0; t < nBlockEnd; t += 4) {
        double dR0, dR1, dR2, dR3, dI0, dI1, dI2, dI3;
        stage.Next(dR0, dI0);
        stage.Next(dR1, dI1);
        stage.Next(dR2, dI2);
        stage.Next(dR3, dI3);
        const DoublePair wr01 = {dR0, dR1}, wi01 = {dI0, dI1};
        const DoublePair wr23 = {dR2, dR3}, wi23 = {dI2, dI3};
        for (uint32_t j = t; j < n; j += nBlockSize) {
            double* pRe = realOut + j;
            double* pIm = imagOut + j;
            for (int k = 0; k < 4; k += 2) {
                DoublePair yr = LoadPair(pRe + k), yi = LoadPair(pIm + k);
                DoublePair xr = LoadPair(pRe + nBlockEnd + k), xi = LoadPair(pIm + nBlockEnd + k);
                Butterfly(yr, yi, xr, xi, k == 0 ? wr01 : wr23, k == 0 ? wi01 : wi23);
                StorePair(pRe + k, yr);
                StorePair(pIm + k, yi);
                StorePair(pRe + nBlockEnd + k, xr);
                StorePair(pIm + nBlockEnd + k, xi);
            }
        }
    }
}

// The twiddle factors of every stage of one length and direction, filled by
// StageTwiddle: the stage of block size 2h keeps its h factors from index
// h - 1 on. They depend only on the length and the direction, so the tables
// of the lengths up to FFT_CACHED_BITS are made once and kept.
struct TwiddleTable {
    TwiddleTable(uint32_t n, double dAngle) : re(n - 1), im(n - 1)
    {
        for (uint32_t nBlockSize = 2; nBlockSize <= n && nBlockSize != 0; nBlockSize <<= 1) {
            StageTwiddle stage(dAngle, nBlockSize);
            const uint32_t nHalf = nBlockSize >> 1;
            for (uint32_t t = 0; t < nHalf; ++t)
                stage.Next(re[nHalf - 1 + t], im[nHalf - 1 + t]);
        }
    }
    const double* Re(uint32_t nHalf) const { return re.data() + nHalf - 1; }
    const double* Im(uint32_t nHalf) const { return im.data() + nHalf - 1; }

    std::vector<double> re, im;
};

constexpr uint32_t FFT_CACHED_BITS = 16;

const TwiddleTable& CachedTable(uint32_t nBits, bool inverse, double dAngle)
{
    static std::once_flag s_made[2][FFT_CACHED_BITS + 1];
    static std::unique_ptr<TwiddleTable> s_tables[2][FFT_CACHED_BITS + 1];
    std::call_once(s_made[inverse][nBits],
                   [&] { s_tables[inverse][nBits] = std::make_unique<TwiddleTable>(1u << nBits, dAngle); });
    return *s_tables[inverse][nBits];
}

#define FFT_INLINE __attribute__((always_inline)) inline

template <typename V> FFT_INLINE V LoadV(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> FFT_INLINE void StoreV(double* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename V> FFT_INLINE V Splat(double d)
{
    V v;
    for (size_t l = 0; l < sizeof(V) / sizeof(double); ++l)
        v[l] = d;
    return v;
}

// Turns rows r[0..W-1] of W lanes into columns in place: afterwards r[l][k]
// holds what r[k][l] held.
FFT_INLINE void Transpose(DoublePair* r)
{
    typedef long long Mask __attribute__((vector_size(16)));
    const DoublePair a = __builtin_shuffle(r[0], r[1], Mask{0, 2});
    const DoublePair b = __builtin_shuffle(r[0], r[1], Mask{1, 3});
    r[0] = a;
    r[1] = b;
}

FFT_INLINE void Transpose(DoubleQuad* r)
{
    typedef long long Mask __attribute__((vector_size(32)));
    const DoubleQuad t0 = __builtin_shuffle(r[0], r[1], Mask{0, 4, 2, 6});
    const DoubleQuad t1 = __builtin_shuffle(r[0], r[1], Mask{1, 5, 3, 7});
    const DoubleQuad t2 = __builtin_shuffle(r[2], r[3], Mask{0, 4, 2, 6});
    const DoubleQuad t3 = __builtin_shuffle(r[2], r[3], Mask{1, 5, 3, 7});
    r[0] = __builtin_shuffle(t0, t2, Mask{0, 1, 4, 5});
    r[1] = __builtin_shuffle(t1, t3, Mask{0, 1, 4, 5});
    r[2] = __builtin_shuffle(t0, t2, Mask{2, 3, 6, 7});
    r[3] = __builtin_shuffle(t1, t3, Mask{2, 3, 6, 7});
}

// Bit-reversed copy and the stages of block size 2, 4 and 8 in one pass, W
// groups of 8 outputs at a time. Output elements 8g..8g+7 come from input
// rev(g) + {0, n/2, n/4, 3n/4, n/8, 5n/8, 3n/8, 7n/8} and meet only each other
// in those stages. The W groups of one pass are g = G + rev(l) n/(8W): their
// rev(g) are rev(G) + l, so each lane vector is one contiguous load. Needs
// n >= 8W.
template <typename V, bool HasImag>
FFT_INLINE void FirstThreeStagesV(uint32_t n, const TwiddleTable& table, const double* realIn, const double* imagIn,
                                  double* realOut, double* imagOut)
{
    constexpr uint32_t W = sizeof(V) / sizeof(double);
    const V w2r = Splat<V>(table.Re(1)[0]), w2i = Splat<V>(table.Im(1)[0]);
    V w4r[2], w4i[2], w8r[4], w8i[4];
    for (int t = 0; t < 2; ++t) {
        w4r[t] = Splat<V>(table.Re(2)[t]);
        w4i[t] = Splat<V>(table.Im(2)[t]);
    }
    for (int t = 0; t < 4; ++t) {
        w8r[t] = Splat<V>(table.Re(4)[t]);
        w8i[t] = Splat<V>(table.Im(4)[t]);
    }
    const uint32_t nEighth = n >> 3;
    const uint32_t nOffset[8] = {0,       4 * nEighth, 2 * nEighth, 6 * nEighth,
                                 nEighth, 5 * nEighth, 3 * nEighth, 7 * nEighth};
    // Output row of lane l, in groups: rev(l) over log2(W) bits times n/(8W).
    uint32_t nLaneGroup[W];
    for (uint32_t l = 0; l < W; ++l)
        nLaneGroup[l] = FftReverseIndex(l, FftIndexBits(W)) * (nEighth / W);
    const V zero = Splat<V>(0.0);
    uint32_t nReversed = 0; // rev(G) over the bits of an eighth
    for (uint32_t g = 0; g < nEighth / W; ++g) {
        V r[8], im[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            r[k] = LoadV<V>(realIn + nReversed + nOffset[k]);
            im[k] = HasImag ? LoadV<V>(imagIn + nReversed + nOffset[k]) : zero;
        }
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += 2)
            Butterfly(r[k], im[k], r[k + 1], im[k + 1], w2r, w2i);
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += 4) {
            Butterfly(r[k], im[k], r[k + 2], im[k + 2], w4r[0], w4i[0]);
            Butterfly(r[k + 1], im[k + 1], r[k + 3], im[k + 3], w4r[1], w4i[1]);
        }
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
            Butterfly(r[k], im[k], r[k + 4], im[k + 4], w8r[k], w8i[k]);
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += W) {
            Transpose(r + k);
            Transpose(im + k);
        }
// Now r[k + l] for k a multiple of W holds elements k..k+W-1 of lane l.
#pragma GCC unroll 8
        for (uint32_t l = 0; l < W; ++l) {
            const uint32_t nRow = 8 * (g + nLaneGroup[l]);
#pragma GCC unroll 8
            for (uint32_t k = 0; k < 8; k += W) {
                StoreV(realOut + nRow + k, r[k + l]);
                StoreV(imagOut + nRow + k, im[k + l]);
            }
        }
        nReversed = NextReversed(nReversed, nEighth >> 1);
    }
}

// One stage of block size 2h, W neighbouring butterflies at a time, each
// with its own twiddle from the table.
template <typename V>
FFT_INLINE void RadixTwoStageV(uint32_t n, uint32_t nHalf, const TwiddleTable& table, double* realOut, double* imagOut)
{
    constexpr uint32_t W = sizeof(V) / sizeof(double);
    for (uint32_t t = 0; t < nHalf; t += W) {
        const V wr = LoadV<V>(table.Re(nHalf) + t), wi = LoadV<V>(table.Im(nHalf) + t);
        for (uint32_t j = t; j < n; j += 2 * nHalf) {
            V yr = LoadV<V>(realOut + j), yi = LoadV<V>(imagOut + j);
            V xr = LoadV<V>(realOut + j + nHalf), xi = LoadV<V>(imagOut + j + nHalf);
            Butterfly(yr, yi, xr, xi, wr, wi);
            StoreV(realOut + j, yr);
            StoreV(imagOut + j, yi);
            StoreV(realOut + j + nHalf, xr);
            StoreV(imagOut + j + nHalf, xi);
        }
    }
}

// The stages of block size 2h and 4h in one pass: elements j+t, j+t+h,
// j+t+2h and j+t+3h of a block of 4h meet only each other in them, first in
// the two butterflies of the smaller stage, then in the two of the larger.
template <typename V>
FFT_INLINE void RadixFourStagesV(uint32_t n, uint32_t nHalf, const TwiddleTable& table, double* realOut,
                                 double* imagOut)
{
    constexpr uint32_t W = sizeof(V) / sizeof(double);
    const uint32_t h = nHalf;
    for (uint32_t t = 0; t < h; t += W) {
        const V ar = LoadV<V>(table.Re(h) + t), ai = LoadV<V>(table.Im(h) + t);
        const V br = LoadV<V>(table.Re(2 * h) + t), bi = LoadV<V>(table.Im(2 * h) + t);
        const V cr = LoadV<V>(table.Re(2 * h) + t + h), ci = LoadV<V>(table.Im(2 * h) + t + h);
        for (uint32_t j = t; j < n; j += 4 * h) {
            double* pRe = realOut + j;
            double* pIm = imagOut + j;
            V r0 = LoadV<V>(pRe), i0 = LoadV<V>(pIm);
            V r1 = LoadV<V>(pRe + h), i1 = LoadV<V>(pIm + h);
            V r2 = LoadV<V>(pRe + 2 * h), i2 = LoadV<V>(pIm + 2 * h);
            V r3 = LoadV<V>(pRe + 3 * h), i3 = LoadV<V>(pIm + 3 * h);
            Butterfly(r0, i0, r1, i1, ar, ai);
            Butterfly(r2, i2, r3, i3, ar, ai);
            Butterfly(r0, i0, r2, i2, br, bi);
            Butterfly(r1, i1, r3, i3, cr, ci);
            StoreV(pRe, r0);
            StoreV(pIm, i0);
            StoreV(pRe + h, r1);
            StoreV(pIm + h, i1);
            StoreV(pRe + 2 * h, r2);
            StoreV(pIm + 2 * h, i2);
            StoreV(pRe + 3 * h, r3);
            StoreV(pIm + 3 * h, i3);
        }
    }
}

// The whole forward pass for n >= 8W: the first three stages, one single
// stage when their number left is odd, then the rest two at a time.
template <typename V>
FFT_INLINE void TransformV(uint32_t n, const TwiddleTable& table, const double* realIn, const double* imagIn,
                           double* realOut, double* imagOut)
{
    if (imagIn)
        FirstThreeStagesV<V, true>(n, table, realIn, imagIn, realOut, imagOut);
    else
        FirstThreeStagesV<V, false>(n, table, realIn, imagIn, realOut, imagOut);
    uint32_t nHalf = 8; // of the next stage, block size 16
    if (((FftIndexBits(n) - 3) & 1) != 0) {
        RadixTwoStageV<V>(n, nHalf, table, realOut, imagOut);
        nHalf <<= 1;
    }
    for (; nHalf < n; nHalf <<= 2)
        RadixFourStagesV<V>(n, nHalf, table, realOut, imagOut);
}

__attribute__((target("avx"))) void TransformQuad(uint32_t n, const TwiddleTable& table, const double* realIn,
                                                  const double* imagIn, double* realOut, double* imagOut)
{
    TransformV<DoubleQuad>(n, table, realIn, imagIn, realOut, imagOut);
}

void TransformPair(uint32_t n, const TwiddleTable& table, const double* realIn, const double* imagIn, double* realOut,
                   double* imagOut)
{
    TransformV<DoublePair>(n, table, realIn, imagIn, realOut, imagOut);
}

bool HasAvx()
{
    static const bool s_bAvx = __builtin_cpu_supports("avx");
    return s_bAvx;
}

} // namespace

bool FftIsValidLength(uint32_t n)
{
    return n >= 2 && std::has_single_bit(n);
}

uint32_t FftIndexBits(uint32_t n)
{
    if (n < 2 || (n & 1))
        return 0;
    return static_cast<uint32_t>(std::countr_zero(n));
}

uint32_t FftReverseIndex(uint32_t index, uint32_t bits)
{
    // After 64 steps the 32-bit result has been shifted clear of every bit
    // of index and stays 0, so a huge bit count costs no more than 64 steps.
    const uint32_t nSteps = bits < 64 ? bits : 64;
    uint32_t nResult = 0;
    for (uint32_t b = 0; b < nSteps; ++b) {
        nResult = (nResult << 1) | (index & 1);
        index >>= 1;
    }
    return nResult;
}

namespace {

// Short transforms, too short to fill the lanes, run the scalar passes
// (FirstTwoStages, LaterStage) with the recurrence itself; the others the
// vector passes with the tables.
void Compute(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut, double* imagOut,
             bool bWide)
{
    if (realIn == nullptr || realOut == nullptr || imagOut == nullptr)
        return;
    if (!FftIsValidLength(n))
        return;
    const double dAngle = inverse ? -FFT_TWO_PI : FFT_TWO_PI;
    const uint32_t nLanes = bWide ? 4 : 2;

    if (n == 2) {
        StageTwiddle stage2(dAngle, 2);
        double dWr, dWi;
        stage2.Next(dWr, dWi);
        double yr = realIn[0], yi = imagIn ? imagIn[0] : 0.0;
        double xr = realIn[1], xi = imagIn ? imagIn[1] : 0.0;
        Butterfly(yr, yi, xr, xi, dWr, dWi);
        realOut[0] = yr;
        imagOut[0] = yi;
        realOut[1] = xr;
        imagOut[1] = xi;
    } else if (n < 8 * nLanes) {
        FirstTwoStages(n, dAngle, realIn, imagIn, realOut, imagOut);
        for (uint32_t nBlockSize = 8; nBlockSize <= n && nBlockSize != 0; nBlockSize <<= 1)
            LaterStage(n, nBlockSize, dAngle, realOut, imagOut);
    } else {
        const uint32_t nBits = FftIndexBits(n);
        std::unique_ptr<TwiddleTable> pOwnTable;
        if (nBits > FFT_CACHED_BITS)
            pOwnTable = std::make_unique<TwiddleTable>(n, dAngle);
        const TwiddleTable& table = pOwnTable ? *pOwnTable : CachedTable(nBits, inverse, dAngle);
        if (bWide)
            TransformQuad(n, table, realIn, imagIn, realOut, imagOut);
        else
            TransformPair(n, table, realIn, imagIn, realOut, imagOut);
    }

    if (inverse) {
        const double d = static_cast<double>(n);
        for (uint32_t i = 0; i < n; ++i) {
            realOut[i] = realOut[i] / d;
            imagOut[i] = imagOut[i] / d;
        }
    }
}

} // namespace

void FftCompute(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut, double* imagOut)
{
    Compute(n, inverse, realIn, imagIn, realOut, imagOut, HasAvx());
}

void FftComputeTwoLanes(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut,
                        double* imagOut)
{
    Compute(n, inverse, realIn, imagIn, realOut, imagOut, false);
}
