// SPDX-License-Identifier: GPL-3.0-or-later
// What breaks into a steady tone is found, however short, at any frequency
// from 10 Hz to 20 kHz and down to a tone 25 dB over the noise: a gap of
// silence where the output ran dry, samples lost (a jump of phase), a
// click. A tone that is merely distorted, has a crossover dead band, hum,
// noise or a slow change of level has none.
#include "analysis/ResidualBurstWatch.h"
#include "analysis/ResidualBursts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

enum class Fault { None, Gap, Lost, Click };

struct Tone {
    double frequencyHz = 1000;
    double levelDbfs = -6;
    double h3 = 0;       // third harmonic, fraction of the fundamental
    double deadBand = 0; // fraction of the peak cut out around zero
    double hum = 0;      // 50 Hz, fraction of the fundamental
    double drift = 0;    // the level's slow change over the stretch, fraction
};

// 16-bit samples of the tone with triangular dither of one step; a gap is
// silence put in at `at` (the tone carries on after it where it stopped),
// lost samples are left out there, a click is one sample 5000 steps off.
std::vector<int16_t> Samples(const Tone& t, size_t n, Fault fault, size_t at, size_t length)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double peak = 32768 * std::pow(10.0, t.levelDbfs / 20);
    std::vector<int16_t> out;
    for (size_t k = 0; out.size() < n; ++k) {
        if (fault == Fault::Gap && out.size() == at)
            out.insert(out.end(), length, 0);
        if (fault == Fault::Lost && k == at)
            k += length;
        const double phase = 2 * std::numbers::pi * t.frequencyHz * static_cast<double>(k) / 48000;
        double x = std::sin(phase) + t.h3 * std::sin(3 * phase);
        x = std::copysign(std::max(std::fabs(x) - t.deadBand, 0.0), x);
        x += t.hum * std::sin(2 * std::numbers::pi * 50 * static_cast<double>(k) / 48000);
        x *= 1 + t.drift * static_cast<double>(k) / static_cast<double>(n);
        double v = std::round(peak * x + uniform(random) - uniform(random));
        if (fault == Fault::Click && out.size() == at)
            v += 5000;
        out.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    out.resize(n);
    return out;
}

} // namespace

TEST(ResidualBursts, WhatBreaksIntoTheToneIsFoundAndNothingElse)
{
    struct Case {
        const char* name;
        Tone tone;
        Fault fault;
        size_t length; // of the gap or the samples lost
    };
    const Case cases[] = {
        {"intact 1 kHz", {}, Fault::None, 0},
        {"intact 10 Hz", {10}, Fault::None, 0},
        {"intact 20 kHz", {20000}, Fault::None, 0},
        {"intact 12345.6 Hz at -60 dBFS", {12345.6, -60}, Fault::None, 0},
        {"1 kHz with 3 % of H3, a dead band and hum", {1000, -6, 0.03, 0.05, 0.01}, Fault::None, 0},
        {"20 Hz with a 20 % dead band", {20, -6, 0, 0.2}, Fault::None, 0},
        {"1 kHz rising 3 dB over the stretch", {1000, -6, 0, 0, 0, 0.41}, Fault::None, 0},
        // The output ran dry for 2.6 ms: DropoutDetector's 5.3 ms missed it.
        {"1 kHz, 2.6 ms gap", {}, Fault::Gap, 125},
        {"20 Hz, 2.6 ms gap", {20}, Fault::Gap, 125},
        {"1 kHz, 0.5 ms gap", {}, Fault::Gap, 24},
        {"10 Hz, 0.5 ms gap", {10}, Fault::Gap, 24},
        {"20 kHz, 0.5 ms gap", {20000}, Fault::Gap, 24},
        {"1 kHz at -68 dBFS (25 dB over the noise), 0.5 ms gap", {1000, -68}, Fault::Gap, 24},
        {"1 kHz with 3 % of H3, 0.5 ms gap", {1000, -6, 0.03}, Fault::Gap, 24},
        {"1 kHz, 100 ms gap", {}, Fault::Gap, 4800},
        {"1 kHz, 0.5 ms lost", {}, Fault::Lost, 24},
        {"100 Hz, one sample lost", {100}, Fault::Lost, 1},
        {"1 kHz, a click", {}, Fault::Click, 1},
    };
    const size_t n = 96000, at = 50021;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> samples = Samples(c.tone, n, c.fault, at, c.length);
        int bursts = -1;
        const std::vector<ResidualBursts::Span> spans =
            ResidualBursts::CleanSpans(samples, c.tone.frequencyHz, 48000, &bursts);
        const size_t block =
            std::max(ResidualBursts::kMinBlock, static_cast<size_t>(std::ceil(48000 / c.tone.frequencyHz)));
        size_t kept = 0;
        for (const ResidualBursts::Span& s : spans) {
            ASSERT_LT(s.begin, s.end);
            kept += s.end - s.begin;
        }
        if (c.fault == Fault::None) {
            EXPECT_EQ(bursts, 0);
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(spans[0].begin, 0u);
            EXPECT_EQ(spans[0].end, n / block * block);
            continue;
        }
        EXPECT_EQ(bursts, 1);
        // No stretch kept reaches into the fault (a gap's silence, or
        // across the place where samples were lost) ...
        const size_t faultEnd = at + (c.fault == Fault::Gap ? c.length : 1);
        for (const ResidualBursts::Span& s : spans)
            EXPECT_TRUE(s.end <= at || s.begin >= faultEnd) << s.begin << " to " << s.end;
        // ... and only the blocks it touches are lost, with the last part block.
        EXPECT_GE(kept + 1, n - (faultEnd - at) - 2 * block - n % block);
    }
}

TEST(ResidualBursts, TooShortOrNoFrequencyGivesTheStretchWhole)
{
    const std::vector<int16_t> samples = Samples({}, 400, Fault::Gap, 200, 24);
    for (double f : {1000.0, std::nan(""), 0.0}) {
        const std::vector<ResidualBursts::Span> spans = ResidualBursts::CleanSpans(samples, f, 48000);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].end, 400u);
    }
}

// A window sliding along one stream, as the tab looks at it: the watch finds
// what CleanSpans finds in the same whole blocks, the gap while it is inside
// the window and nothing before or after, and fits only the blocks new to
// the window, unless their samples or the tone changed.
TEST(ResidualBurstWatch, FindsWhatCleanSpansFindsFittingEachBlockOnce)
{
    const Tone tone{997};
    const size_t kStream = 48000 * 6, kWindow = 65536, kStep = 12000, kGapAt = 48000 * 3;
    const std::vector<int16_t> stream = Samples(tone, kStream, Fault::Gap, kGapAt, 125);
    const size_t block = ResidualBursts::BlockLength(tone.frequencyHz, 48000);
    ResidualBurstWatch watch;
    int nWithGap = 0;
    for (size_t start = 0; start + kWindow <= kStream; start += kStep) {
        SCOPED_TRACE(start);
        const std::span<const int16_t> window(stream.data() + start, kWindow);
        const int bursts = watch.Bursts(window, start, tone.frequencyHz, 48000);
        // The same whole blocks, cut as the watch cuts them.
        const size_t from = (start + block - 1) / block * block - start;
        const size_t to = (start + kWindow) / block * block - start;
        int expected = 0;
        ResidualBursts::CleanSpans(window.subspan(from, to - from), tone.frequencyHz, 48000, &expected);
        EXPECT_EQ(bursts, expected);
        const bool bGapInside = kGapAt + 125 > start + from && kGapAt < start + to;
        EXPECT_EQ(bursts > 0, bGapInside);
        nWithGap += bGapInside ? 1 : 0;
        if (start > 0) {
            EXPECT_LE(watch.FittedLastTime(), kStep / block + 2);
        }
    }
    EXPECT_GE(nWithGap, 4);

    // The same frames with a sample changed (a click where the stream began
    // anew) fit that block anew, and every block is fitted anew once the
    // tone moved.
    std::vector<int16_t> other = stream;
    const size_t start = (kStream - kWindow) / kStep * kStep; // the last window above
    other[start + kWindow / 2] = static_cast<int16_t>(other[start + kWindow / 2] + 5000);
    const std::span<const int16_t> window(other.data() + start, kWindow);
    EXPECT_EQ(watch.Bursts(window, start, tone.frequencyHz, 48000), 1);
    EXPECT_EQ(watch.FittedLastTime(), 1u);
    watch.Bursts(window, start, tone.frequencyHz + 0.01, 48000);
    EXPECT_EQ(watch.FittedLastTime(), (start + kWindow) / block - (start + block - 1) / block);
}
