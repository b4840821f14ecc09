// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ResidualBursts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Dot(const std::vector<double>& a, const double* b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// An orthonormal basis of DC and the tone's cosine and sine over one block,
// by modified Gram-Schmidt, done twice for its rounding. Each block's fit is
// then its projection on these, with no system to solve: at 10 Hz the block
// holds one period, at 20 kHz a hundred. A function the others nearly span
// is left out.
std::vector<std::vector<double>> Basis(size_t block, double radiansPerSample)
{
    std::vector<std::vector<double>> basis;
    const double centre = (static_cast<double>(block) - 1) / 2;
    for (int k = 0; k < 3; ++k) {
        std::vector<double> v(block);
        for (size_t i = 0; i < block; ++i) {
            const double x = radiansPerSample * (static_cast<double>(i) - centre);
            v[i] = k == 0 ? 1.0 : (k == 1 ? std::cos(x) : std::sin(x));
        }
        const double before = Dot(v, v.data());
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::vector<double>& q : basis) {
                const double d = Dot(q, v.data());
                for (size_t i = 0; i < block; ++i)
                    v[i] -= d * q[i];
            }
        }
        const double norm = Dot(v, v.data());
        if (!(norm > 1e-12 * before))
            continue;
        for (double& x : v)
            x /= std::sqrt(norm);
        basis.push_back(std::move(v));
    }
    return basis;
}

double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

std::vector<ResidualBursts::Span> ResidualBursts::CleanSpans(std::span<const int16_t> samples, double frequencyHz,
                                                             double sampleRate, int* bursts)
{
    if (bursts != nullptr)
        *bursts = 0;
    const double period = sampleRate / frequencyHz;
    const bool valid = std::isfinite(period) && period > 0 && period < 1e7;
    const size_t block = valid ? std::max(kMinBlock, static_cast<size_t>(std::ceil(period))) : kMinBlock;
    const size_t nBlocks = samples.size() / block;
    if (!valid || nBlocks < 2)
        return {{0, samples.size()}};

    // Each block's power in the fit and left over by it, 16-bit steps squared.
    const std::vector<std::vector<double>> basis = Basis(block, 2 * std::numbers::pi / period);
    std::vector<double> fitted(nBlocks), left(nBlocks), y(block);
    for (size_t b = 0; b < nBlocks; ++b) {
        const int16_t* s = samples.data() + b * block;
        double total = 0;
        double inFit = 0;
        if (basis.size() == 3) {
            // DC, cosine and sine, the rule: the block's power and its three
            // projections in one pass over it.
            const double *q0 = basis[0].data(), *q1 = basis[1].data(), *q2 = basis[2].data();
            double d0 = 0, d1 = 0, d2 = 0;
            for (size_t i = 0; i < block; ++i) {
                const double v = s[i];
                total += v * v;
                d0 += q0[i] * v;
                d1 += q1[i] * v;
                d2 += q2[i] * v;
            }
            inFit = d0 * d0 + d1 * d1 + d2 * d2;
        } else {
            for (size_t i = 0; i < block; ++i) {
                y[i] = s[i];
                total += y[i] * y[i];
            }
            for (const std::vector<double>& q : basis) {
                const double d = Dot(q, y.data());
                inFit += d * d;
            }
        }
        fitted[b] = inFit / static_cast<double>(block);
        left[b] = std::max(total - inFit, 0.0) / static_cast<double>(block);
    }
    const double leftBound = std::max(kOverMedian * Median(left), 1.0);
    const double fittedBound = kUnderMedian * Median(fitted);

    std::vector<Span> spans;
    bool inBurst = false;
    for (size_t b = 0; b < nBlocks; ++b) {
        const bool burst = left[b] > leftBound || fitted[b] < fittedBound;
        if (burst && !inBurst && bursts != nullptr)
            ++*bursts;
        inBurst = burst;
        if (burst)
            continue;
        if (!spans.empty() && spans.back().end == b * block)
            spans.back().end += block;
        else
            spans.push_back({b * block, (b + 1) * block});
    }
    return spans;
}
