// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// The transform in its defining order: blocks in the outer loop, each block
// running the twiddle recurrence from its seed. FftCompute reorders the loops
// and must still give exactly these bits.
void DefiningOrderFft(uint32_t n, bool inverse, const double* realIn, const double* imagIn, double* realOut,
                      double* imagOut)
{
    // The forward transform turns with a positive exponent, e^(+i), the opposite of the common
    // signal-processing convention. KnownSmallTransforms checks the same sign in FftCompute.
    const double dAngle = inverse ? -6.283185307179586 : 6.283185307179586;
    uint32_t bits = 0;
    // Counts the zeros below the lowest set bit, 3 for n = 8. It relies on n being a power of two
    // of at least 2; with 0 the loop would find no bit to stop at.
    while (((n >> bits) & 1) == 0)
        ++bits;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index = i, j = 0;
        for (uint32_t b = 0; b < bits; ++b) {
            // Moves the lowest bit of index to the end of j, which reverses the bit order: for n =
            // 8, i = 1 (001) goes to place 4 (100). The butterflies below need their input in this
            // order to work in place.
            j = (j << 1) | (index & 1);
            index >>= 1;
        }
        realOut[j] = realIn[i];
        imagOut[j] = imagIn ? imagIn[i] : 0.0;
    }
    uint32_t blockEnd = 1;
    for (uint32_t blockSize = 2; blockSize <= n; blockSize <<= 1) {
        const double delta = dAngle / (double)blockSize;
        // The seeds are the sines and cosines for steps -2 and -1, so the first pass of the
        // recurrence gives step 0: 2 cos(d) cos(d) - cos(2d) = 1.
        const double sm2 = std::sin(delta * -2.0), sm1 = std::sin(-delta);
        const double cm2 = std::cos(delta * -2.0), cm1 = std::cos(-delta);
        const double w = cm1 * 2.0;
        for (uint32_t i = 0; i < n; i += blockSize) {
            // Seeding again for each block gives all blocks of a stage the same factors, with the
            // same rounding. That is why a table per length can replace the recurrence without
            // changing a bit.
            double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
            for (uint32_t t = 0; t < blockEnd; ++t) {
                const uint32_t j = i + t, m = j + blockEnd;
                // Keep the arithmetic in just this form. A regrouped expression is equal on paper
                // but rounds differently, and the comparisons bit by bit would then fail.
                const double ar0 = ar1 * w - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const double ai0 = ai1 * w - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const double tr = ar0 * realOut[m] - ai0 * imagOut[m];
                const double ti = ai0 * realOut[m] + ar0 * imagOut[m];
                // The entries at m are written first because they need the old values at j, which
                // the next two lines overwrite.
                realOut[m] = realOut[j] - tr;
                imagOut[m] = imagOut[j] - ti;
                realOut[j] = realOut[j] + tr;
                imagOut[j] = imagOut[j] + ti;
            }
        }
        blockEnd = blockSize;
    }
    // Only the inverse divides by n, so a forward transform followed by an inverse one returns the
    // input at its own scale.
    if (inverse) {
        const double d = (double)n;
        for (uint32_t i = 0; i < n; ++i) {
            realOut[i] /= d;
            imagOut[i] /= d;
        }
    }
}

// Values span the range of 16-bit samples. The seed fixes the sequence, so a failure can be
// repeated.
std::vector<double> RandomValues(size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> distribution(-32768.0, 32767.0);
    std::vector<double> values(n);
    for (double& v : values)
        v = distribution(generator);
    return values;
}

// Stricter than comparing with ==: 0.0 and -0.0 count as different. The size is checked first so
// that memcmp stays within both vectors.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

// Valid lengths are the powers of two from 2 up to 0x80000000, the largest that fits in 32 bits. 1
// is refused although it is a power of two.
TEST(FftHelpers, ValidLength)
{
    const struct {
        uint32_t n;
        bool valid;
    } cases[] = {{0, false}, {1, false},   {2, true},     {3, false},          {4, true},
                 {6, false}, {4096, true}, {4097, false}, {0x80000000u, true}, {0xFFFFFFFFu, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FftIsValidLength(c.n), c.valid) << c.n;
}

// The result is the place of the lowest set bit, also for lengths that are not valid: 12 is 1100
// in binary and gives 2. Zero has no set bit and must give 0 and not loop.
TEST(FftHelpers, IndexBits)
{
    const struct {
        uint32_t n, bits;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {6, 1}, {12, 2}, {2048, 11}, {0x80000000u, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(FftIndexBits(c.n), c.bits) << c.n;
}

// Only the lowest bits of the index count: 0xFFFFFFF1 with 4 bits is 0001 and becomes 1000, or 8.
// Beyond 32 bits the result drops its top bits: 3 reversed over 33 bits would be bits 32 and 31,
// and only 0x80000000 is left.
TEST(FftHelpers, ReverseIndex)
{
    const struct {
        uint32_t index, bits, reversed;
    } cases[] = {
        {5, 0, 0},
        {1, 1, 1},
        {1, 3, 4},
        {6, 3, 3},
        {0xFFFFFFF1u, 4, 8},
        {1, 11, 1024},
        {1, 32, 0x80000000u},
        {3, 33, 0x80000000u},
        {0xFFFFFFFFu, 64, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FftReverseIndex(c.index, c.bits), c.reversed) << c.index << " " << c.bits;
}

// The outputs hold a value that no transform wrote, so a partial write shows up. When one output
// pointer is null, the other output must stay as it was too.
TEST(FftCompute, InvalidArgumentsLeaveOutputsUntouched)
{
    const double dSentinel = 7.25;
    const std::vector<double> input(16, 1.0);
    std::vector<double> re(16, dSentinel), im(16, dSentinel);
    // The vectors have 16 entries, more than the largest length tried, so even a call that wrongly
    // went ahead would stay within them.
    for (uint32_t n : {0u, 1u, 3u, 6u, 12u}) {
        FftCompute(n, false, input.data(), input.data(), re.data(), im.data());
        FftCompute(n, true, input.data(), nullptr, re.data(), im.data());
    }
    FftCompute(8, false, nullptr, input.data(), re.data(), im.data());
    FftCompute(8, false, input.data(), input.data(), nullptr, im.data());
    FftCompute(8, false, input.data(), input.data(), re.data(), nullptr);
    EXPECT_EQ(re, std::vector<double>(16, dSentinel));
    EXPECT_EQ(im, std::vector<double>(16, dSentinel));
}

TEST(FftCompute, KnownSmallTransforms)
{
    double re[8], im[8];

    const double two[2] = {3.0, 5.0};
    // For two points the result is the sum and the difference, 3 + 5 and 3 - 5, which is exact in
    // floating point.
    FftCompute(2, false, two, nullptr, re, im);
    EXPECT_EQ(re[0], 8.0);
    EXPECT_EQ(re[1], -2.0);
    EXPECT_EQ(im[0], 0.0);
    EXPECT_EQ(im[1], 0.0);

    // A delayed impulse fixes the sign of the exponent: X[1] = e^(+i pi/2).
    const double delayed[4] = {0.0, 1.0, 0.0, 0.0};
    const double delayedRe[4] = {1.0, 0.0, -1.0, 0.0}, delayedIm[4] = {0.0, 1.0, 0.0, -1.0};
    FftCompute(4, false, delayed, nullptr, re, im);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(re[k], delayedRe[k], 1e-15) << k;
        EXPECT_NEAR(im[k], delayedIm[k], 1e-15) << k;
    }

    const double ramp[4] = {1.0, 2.0, 3.0, 4.0};
    // With the positive exponent X[1] = 1 + 2i - 3 - 4i = -2 - 2i. The opposite sign would swap
    // the imaginary parts at 1 and 3.
    const double rampRe[4] = {10.0, -2.0, -2.0, -2.0}, rampIm[4] = {0.0, -2.0, 0.0, 2.0};
    FftCompute(4, false, ramp, nullptr, re, im);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(re[k], rampRe[k], 1e-14) << k;
        EXPECT_NEAR(im[k], rampIm[k], 1e-14) << k;
    }

    const double impulse[8] = {1.0, 0, 0, 0, 0, 0, 0, 0};
    FftCompute(8, false, impulse, nullptr, re, im);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(re[k], 1.0) << k;
        EXPECT_EQ(im[k], 0.0) << k;
    }
}

TEST(FftCompute, InverseOfForwardGivesInputBack)
{
    // The twiddle recurrence gathers rounding error along a stage, so the
    // round trip is exact to the last place only for short transforms; at
    // the analysis length it still holds to about 1e-11 of the input's size.
    const struct {
        uint32_t n;
        double relativeError;
    } cases[] = {{4, 5e-16}, {16, 5e-15}, {2048, 1e-10}};
    for (const auto& c : cases) {
        const std::vector<double> re = RandomValues(c.n, 11), im = RandomValues(c.n, 12);
        // The limit scales with the largest input value: for 2048 points it is 32768 * 1e-10,
        // about 3.3e-6.
        const double tolerance = 32768.0 * c.relativeError;
        std::vector<double> freqRe(c.n), freqIm(c.n), backRe(c.n), backIm(c.n);
        // The second round passes no imaginary input, and the result must then come back as zero.
        // The cast gives both list entries the same type, which the loop needs.
        for (const double* imagIn : {im.data(), static_cast<const double*>(nullptr)}) {
            FftCompute(c.n, false, re.data(), imagIn, freqRe.data(), freqIm.data());
            FftCompute(c.n, true, freqRe.data(), freqIm.data(), backRe.data(), backIm.data());
            for (uint32_t i = 0; i < c.n; ++i) {
                ASSERT_NEAR(backRe[i], re[i], tolerance) << "n " << c.n << " at " << i;
                ASSERT_NEAR(backIm[i], imagIn ? im[i] : 0.0, tolerance) << "n " << c.n << " at " << i;
            }
        }
    }
}

// The null case must match a vector of zeros in every bit, including the sign of a zero, so a
// shortcut that skips the imaginary part is not free to differ there.
TEST(FftCompute, NullImaginaryInputIsAllZero)
{
    const uint32_t n = 1024;
    const std::vector<double> re = RandomValues(n, 3), zeros(n, 0.0);
    for (bool inverse : {false, true}) {
        std::vector<double> nullRe(n), nullIm(n), zeroRe(n), zeroIm(n);
        FftCompute(n, inverse, re.data(), nullptr, nullRe.data(), nullIm.data());
        FftCompute(n, inverse, re.data(), zeros.data(), zeroRe.data(), zeroIm.data());
        EXPECT_TRUE(SameBits(nullRe, zeroRe)) << inverse;
        EXPECT_TRUE(SameBits(nullIm, zeroIm)) << inverse;
    }
}

TEST(FftCompute, SameBitsAsDefiningOrderForEveryLength)
{
    // Covers the twelve powers of two from 2 to 4096. Seeding with n and n + 1 makes the real and
    // imaginary inputs differ, so mixing them up cannot go unnoticed.
    for (uint32_t n = 2; n <= 4096; n *= 2) {
        const std::vector<double> re = RandomValues(n, n), im = RandomValues(n, n + 1);
        for (bool inverse : {false, true}) {
            for (const double* imagIn : {im.data(), static_cast<const double*>(nullptr)}) {
                std::vector<double> wantRe(n), wantIm(n);
                DefiningOrderFft(n, inverse, re.data(), imagIn, wantRe.data(), wantIm.data());
                // Both versions have the same signature and are held to the same bits, so callers
                // may use either one.
                for (auto compute : {FftCompute, FftComputeTwoLanes}) {
                    std::vector<double> gotRe(n), gotIm(n);
                    compute(n, inverse, re.data(), imagIn, gotRe.data(), gotIm.data());
                    EXPECT_TRUE(SameBits(gotRe, wantRe) && SameBits(gotIm, wantIm))
                        << "n " << n << (inverse ? " inverse" : " forward") << (imagIn ? "" : ", no imaginary input")
                        << (compute == FftCompute ? "" : ", two lanes");
                }
            }
        }
    }
}

TEST(FftCompute, FirstUseOnSeveralThreads)
{
    // The twiddle table of a length is made on its first transform; four
    // threads ask for it at once and must all get the defining bits.
    const uint32_t n = 32768;
    // No other test in this file transforms 32768 points, so here the table is still unmade
    // whichever of them ran before.
    const std::vector<double> re = RandomValues(n, 5);
    std::vector<double> wantRe(n), wantIm(n);
    // The reference works out its own factors and does not call FftCompute, so running it first
    // does not make the table early.
    DefiningOrderFft(n, false, re.data(), nullptr, wantRe.data(), wantIm.data());
    std::vector<std::vector<double>> gotRe(4, std::vector<double>(n)), gotIm(4, std::vector<double>(n));
    std::vector<std::thread> threads;
    // Each thread writes only to its own vectors, allocated beforehand, and shares just the
    // constant input. t is captured by value because the loop changes it while threads are
    // running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { FftCompute(n, false, re.data(), nullptr, gotRe[t].data(), gotIm[t].data()); });
    // The results may be read only after every thread has been joined; a std::thread destroyed
    // while still joinable would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(SameBits(gotRe[t], wantRe) && SameBits(gotIm[t], wantIm)) << t;
}
