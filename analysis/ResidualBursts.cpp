// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ResidualBursts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The length is a's; b must hold at least as many values.
double Dot(const std::vector<double>& a, const double* b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// Takes a copy, because nth_element reorders it. Needs at least one value; for an even count it
// gives the upper of the middle two, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The basis is orthonormal, so the squared projections add up to the power the tone and DC
// explain, and the rest of the total is the residual; no residual signal has to be formed. The
// block length comes from the basis, and s must hold that many samples.
template <typename Sample> ResidualBursts::BlockFit FitBlock(const Sample* s, const ResidualBursts::Basis& basis)
{
    const size_t block = basis.empty() ? 0 : basis[0].size();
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
        // MakeBasis may leave a function out, so this branch takes a basis of any size.
        std::vector<double> y(s, s + block);
        for (const double v : y)
            total += v * v;
        for (const std::vector<double>& q : basis) {
            const double d = Dot(q, y.data());
            inFit += d * d;
        }
    }
    const double n = static_cast<double>(std::max<size_t>(block, 1));
    // Both are means per sample: a constant 3 gives 9 fitted and nothing left. Rounding can push
    // inFit just past total, hence the floor at 0.
    return ResidualBursts::BlockFit{inFit / n, std::max(total - inFit, 0.0) / n};
}

// The stretches between the bursts of samples.
template <typename Sample>
std::vector<ResidualBursts::Span> Clean(std::span<const Sample> samples, double frequencyHz, double sampleRate,
                                        int* bursts);

} // namespace

size_t ResidualBursts::BlockLength(double frequencyHz, double sampleRate)
{
    const double period = sampleRate / frequencyHz;
    // Written as a negation so that NaN fails too. A zero frequency gives an infinite period and
    // is refused, as is a negative one; the upper limit keeps the conversion to size_t in range.
    if (!(std::isfinite(period) && period > 0 && period < 1e7))
        return 0;
    // Rounded up so that a block holds at least one whole period: 10 Hz at 48000 Hz asks for 4800
    // samples.
    return std::max(kMinBlock, static_cast<size_t>(std::ceil(period)));
}

// An orthonormal basis of DC and the tone's cosine and sine over one block,
// by modified Gram-Schmidt, done twice for its rounding. Each block's fit is
// then its projection on these, with no system to solve: at 10 Hz the block
// holds one period, at 20 kHz a hundred. A function the others nearly span
// is left out.
ResidualBursts::Basis ResidualBursts::MakeBasis(size_t block, double frequencyHz, double sampleRate)
{
    const double radiansPerSample = 2 * std::numbers::pi * frequencyHz / sampleRate;
    Basis basis;
    // Counting phase from the middle makes the cosine even and the sine odd over the block, so the
    // sine starts out orthogonal to the other two but for rounding.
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
        // Compares squared lengths, so a function is dropped once no more than about a millionth
        // of its length is left. Dividing such a remainder by its norm would blow rounding error
        // up into a basis vector.
        if (!(norm > 1e-12 * before))
            continue;
        for (double& x : v)
            x /= std::sqrt(norm);
        basis.push_back(std::move(v));
    }
    return basis;
}

// A block is a burst when too much is left beside the tone or when the tone itself falls away. The
// medians stand for the normal block only while bursts are a minority. Needs at least one fit; the
// callers here bring two or more.
std::vector<bool> ResidualBursts::Judge(const std::vector<BlockFit>& fits)
{
    std::vector<double> fitted(fits.size()), left(fits.size());
    for (size_t b = 0; b < fits.size(); ++b) {
        fitted[b] = fits[b].fitted;
        left[b] = fits[b].left;
    }
    // The floor of 1, one sample step squared, keeps a nearly perfect tone, whose median residual
    // is close to 0, from having its ordinary blocks flagged.
    const double leftBound = std::max(kOverMedian * Median(left), 1.0);
    const double fittedBound = kUnderMedian * Median(fitted);
    std::vector<bool> burst(fits.size());
    for (size_t b = 0; b < fits.size(); ++b)
        burst[b] = fits[b].left > leftBound || fits[b].fitted < fittedBound;
    return burst;
}

int ResidualBursts::Runs(const std::vector<bool>& burst)
{
    int runs = 0;
    // Counts a burst block only where the one before is not a burst: no, yes, yes, no, yes makes 2
    // runs.
    for (size_t b = 0; b < burst.size(); ++b)
        runs += burst[b] && (b == 0 || !burst[b - 1]) ? 1 : 0;
    return runs;
}

namespace {

template <typename Sample>
std::vector<ResidualBursts::Span> Clean(std::span<const Sample> samples, double frequencyHz, double sampleRate,
                                        int* bursts)
{
    // Set before the early return, so the caller's count is defined on that path too. A null
    // pointer means no count is wanted.
    if (bursts != nullptr)
        *bursts = 0;
    const size_t block = ResidualBursts::BlockLength(frequencyHz, sampleRate);
    // Blocks are counted from the first sample; a remainder shorter than a block is judged by
    // nobody and lies in no span.
    const size_t nBlocks = block == 0 ? 0 : samples.size() / block;
    // With fewer than two blocks there is nothing to compare against, so the whole input comes
    // back as one span.
    if (nBlocks < 2)
        return {{0, samples.size()}};

    const ResidualBursts::Basis basis = ResidualBursts::MakeBasis(block, frequencyHz, sampleRate);
    std::vector<ResidualBursts::BlockFit> fits(nBlocks);
    for (size_t b = 0; b < nBlocks; ++b)
        fits[b] = FitBlock(samples.data() + b * block, basis);
    const std::vector<bool> burst = ResidualBursts::Judge(fits);
    if (bursts != nullptr)
        *bursts = ResidualBursts::Runs(burst);

    std::vector<ResidualBursts::Span> spans;
    for (size_t b = 0; b < nBlocks; ++b) {
        if (burst[b])
            continue;
        // Joins neighbouring blocks into one span. With blocks of 100 where only the third is a
        // burst among four, the spans are 0 to 200 and 300 to 400, each end exclusive.
        if (!spans.empty() && spans.back().end == b * block)
            spans.back().end += block;
        else
            spans.push_back({b * block, (b + 1) * block});
    }
    return spans;
}

} // namespace

// The basis must come from MakeBasis for the tone and block length in hand, as nothing here checks
// it.
ResidualBursts::BlockFit ResidualBursts::Fit(const int16_t* s, const Basis& basis)
{
    return FitBlock(s, basis);
}

ResidualBursts::BlockFit ResidualBursts::Fit(const float* s, const Basis& basis)
{
    return FitBlock(s, basis);
}

// Spans are sample positions counted from the start of `samples`, in ascending order; the list is
// empty if every block is a burst.
std::vector<ResidualBursts::Span> ResidualBursts::CleanSpans(std::span<const int16_t> samples, double frequencyHz,
                                                             double sampleRate, int* bursts)
{
    return Clean(samples, frequencyHz, sampleRate, bursts);
}

std::vector<ResidualBursts::Span> ResidualBursts::CleanSpans(std::span<const float> samples, double frequencyHz,
                                                             double sampleRate, int* bursts)
{
    return Clean(samples, frequencyHz, sampleRate, bursts);
}
