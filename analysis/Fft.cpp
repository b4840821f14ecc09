#include "analysis/Fft.h"

#include <bit>
#include <cmath>
#include <cstring>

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

// The twiddle factors of one stage. Four sine and cosine values seed a
// three-term recurrence whose t-th step gives cos(t*delta) and sin(t*delta);
// the transform's results are defined by exactly this recurrence, so it must
// not be replaced by direct sin/cos calls or a table.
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
template <typename T> inline void Butterfly(T& yr, T& yi, T& xr, T& xi, T wr, T wi)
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

void FftCompute(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut, double* imagOut)
{
    if (realIn == nullptr || realOut == nullptr || imagOut == nullptr)
        return;
    if (!FftIsValidLength(n))
        return;
    const double dAngle = inverse ? -FFT_TWO_PI : FFT_TWO_PI;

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
    } else {
        FirstTwoStages(n, dAngle, realIn, imagIn, realOut, imagOut);
        for (uint32_t nBlockSize = 8; nBlockSize <= n && nBlockSize != 0; nBlockSize <<= 1)
            LaterStage(n, nBlockSize, dAngle, realOut, imagOut);
    }

    if (inverse) {
        const double d = static_cast<double>(n);
        for (uint32_t i = 0; i < n; ++i) {
            realOut[i] = realOut[i] / d;
            imagOut[i] = imagOut[i] / d;
        }
    }
}
