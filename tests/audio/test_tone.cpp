// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/AudioFixture.h"

#include "audio/SineSource.h"
#include "audio/TestTone.h"
#include "audio/ToneGenerator.h"
#include "audio/TriangularDither.h"
#include "devices/SoundOut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The tone written out sample by sample, as the generator is meant to work.
std::vector<int16_t> ReferenceTone(double& phase, int frames, int freq, int rate)
{
    std::vector<int16_t> out;
    const double inc = freq * kTwoPi / rate;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::trunc(std::sin(phase) * 32766.0));
        out.push_back(v);
        out.push_back(v);
        phase += inc;
        if (phase > kTwoPi)
            phase -= kTwoPi;
    }
    return out;
}

// The sine of the exact phase: the step 2 pi f / rate and the phase of sample
// n, both in long double, reduced to one turn before the sine is taken.
long double ExactSine(long double phase)
{
    const long double turn = 2.0L * std::numbers::pi_v<long double>;
    return std::sin(std::fmod(phase, turn));
}

long double ExactStep(double hz, double rate)
{
    return 2.0L * std::numbers::pi_v<long double> * hz / rate;
}

} // namespace

// An hour of tone at 48000 Hz, in the device's buffers of 2048 frames: every
// sample of the last buffers still lies on the sine of the exact phase, and
// the amplitude (from three samples in a row: x1^2 - x0 x2 = A^2 sin^2 w) has
// not moved.
TEST(SineSource, StaysOnTheExactSineForAnHour)
{
    constexpr double kRate = 48000;
    constexpr size_t kBuffer = 2048;
    constexpr size_t kHour = 3600 * 48000;
    for (double hz : {10.0, 1000.0, 12345.678, 20000.0}) {
        SCOPED_TRACE(hz);
        SineSource source(kRate);
        source.SetFrequency(hz);
        const long double step = ExactStep(hz, kRate);
        std::vector<double> buffer(kBuffer);
        double worstSample = 0, worstAmplitude = 0;
        for (size_t at = 0; at < kHour; at += kBuffer) {
            source.FillUnit(buffer.data(), kBuffer);
            // The first second and the last, sample by sample.
            if (at > 48000 && at + 48000 < kHour)
                continue;
            for (size_t i = 0; i < kBuffer; ++i) {
                const long double exact = ExactSine(step * static_cast<long double>(at + i));
                worstSample = std::max(worstSample, static_cast<double>(std::fabs(buffer[i] - exact)));
            }
            for (size_t i = 1; i + 1 < kBuffer; ++i) {
                const double a2 = (buffer[i] * buffer[i] - buffer[i - 1] * buffer[i + 1]) /
                                  static_cast<double>(std::sin(step) * std::sin(step));
                worstAmplitude = std::max(worstAmplitude, std::fabs(std::sqrt(a2) - 1.0));
            }
        }
        // Within 1e-10 rad of the exact phase (the reference's own phase, a
        // product of 1.7e8 samples and the step, is good to 2e-11), the
        // amplitude within 1e-12 (the three-sample estimate itself is good to
        // 1e-16 / sin^2 w).
        EXPECT_LT(worstSample, 1e-10);
        EXPECT_LT(worstAmplitude, 1e-12 + 1e-15 / static_cast<double>(std::sin(step) * std::sin(step)));
    }
}

// A change of frequency carries on from the phase reached, in whatever
// pieces the buffers come; the first sample is at phase 0.
TEST(SineSource, ThePhaseCarriesOnAcrossBuffersAndFrequencyChanges)
{
    constexpr double kRate = 44100;
    SineSource source(kRate);
    std::vector<double> got;
    long double phase = 0;
    std::vector<long double> expected;
    struct Piece {
        double hz;
        size_t samples;
    };
    const Piece pieces[] = {{1000, 1}, {1000, 4095}, {1000, 3}, {440, 5000}, {15000.5, 7}, {20, 9000}, {1000, 4097}};
    for (const Piece& p : pieces) {
        source.SetFrequency(p.hz);
        std::vector<double> piece(p.samples);
        source.FillUnit(piece.data(), p.samples);
        got.insert(got.end(), piece.begin(), piece.end());
        for (size_t i = 0; i < p.samples; ++i, phase += ExactStep(p.hz, kRate))
            expected.push_back(ExactSine(phase));
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got[0], 0.0);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], static_cast<double>(expected[i]), 1e-12) << "sample " << i;
}

// The 16-bit samples do not depend on how the buffers cut the tone (the
// dither and the phasor's renormalising carry on across them), and a change
// of level is heard from the next sample with the phase and dither going on:
// after it the samples are those of a tone at the new level from the start.
TEST(SineSource, SixteenBitSamplesCarryOnAcrossBuffersAndLevelChanges)
{
    auto tone = [](double dbfs) {
        SineSource s(48000);
        s.SetFrequency(997);
        s.SetLevel(dbfs);
        return s;
    };
    constexpr size_t kFrames = 3 * SineSource::kResync + 11;
    SineSource whole = tone(-6);
    std::vector<int16_t> expected(2 * kFrames);
    whole.FillStereo16(expected.data(), kFrames);

    SineSource pieces = tone(-6);
    std::vector<int16_t> got(2 * kFrames);
    size_t at = 0;
    for (size_t n = 1; at < kFrames; n = n * 3 + 1) {
        const size_t take = std::min(n, kFrames - at);
        pieces.FillStereo16(got.data() + 2 * at, take);
        at += take;
    }
    EXPECT_EQ(got, expected);
    for (size_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(got[2 * i], got[2 * i + 1]);

    SineSource changed = tone(-40);
    SineSource quiet = tone(-6);
    std::vector<int16_t> before(2 * 1000), after(2 * kFrames), reference(2 * (1000 + kFrames));
    changed.FillStereo16(before.data(), 1000);
    changed.SetLevel(-6);
    changed.FillStereo16(after.data(), kFrames);
    quiet.FillStereo16(reference.data(), 1000 + kFrames);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + 2 * 1000));
    EXPECT_LT(*std::max_element(before.begin(), before.end()), 330); // 32767 * 10^(-40/20) + dither

    // Restart: the same tone again, sample for sample.
    whole.Restart();
    std::vector<int16_t> again(2 * kFrames);
    whole.FillStereo16(again.data(), kFrames);
    EXPECT_EQ(again, expected);
}

// The level in 16-bit steps (AES17: full scale peaks at 32767), clipped
// rather than wrapped, and at most 0 dBFS.
TEST(SineSource, LevelsAreOfFullScaleAndClipAtIt)
{
    struct Case {
        double dbfs;
        int peak; // expected largest |sample|, to within the dither's step
    };
    for (const Case c : {Case{-6.0206, 16384}, Case{-20, 3277}, Case{0, 32767}, Case{3, 32767}}) {
        SCOPED_TRACE(c.dbfs);
        SineSource s(48000);
        s.SetFrequency(1000); // 48 samples a cycle: the peaks are sampled exactly
        s.SetLevel(c.dbfs);
        std::vector<int16_t> frames(2 * 48000);
        s.FillStereo16(frames.data(), 48000);
        int lo = 0, hi = 0;
        for (int16_t v : frames) {
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
        EXPECT_LE(std::abs(hi - c.peak), 1);
        EXPECT_LE(std::abs(-lo - c.peak), 1);
        EXPECT_LE(hi, 32767);
    }
    // Silence at -inf dBFS is the dither alone; a level or frequency that is
    // no number leaves the tone as it was.
    SineSource s(48000);
    s.SetLevel(-INFINITY);
    std::vector<int16_t> frames(2 * 4800), reference(2 * 4800);
    s.FillStereo16(frames.data(), 4800);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](int16_t v) { return std::abs(v) <= 1; }));
    SineSource a(48000), b(48000);
    for (SineSource* t : {&a, &b}) {
        t->SetFrequency(1000);
        t->SetLevel(-6);
    }
    a.SetFrequency(NAN);
    a.SetLevel(NAN);
    a.FillStereo16(frames.data(), 4800);
    b.FillStereo16(reference.data(), 4800);
    EXPECT_EQ(frames, reference);
}

// The dither: triangular over (-1, 1) step, mean 0, power 1/6 step^2, each
// value independent of the last. And what it is for: the rounding error of
// the tone (sample minus the exact sine at its level) has the same mean (0)
// and power (1/4 step^2, 0.5 step RMS) whatever the fraction of a step the
// sine stands at, so it is noise, not a function of the waveform.
TEST(TriangularDither, IsTriangularAndMakesTheRoundingErrorSteadyNoise)
{
    constexpr int kDraws = 4000000;
    TriangularDither d;
    std::array<int, 20> bins{}; // of 0.1 step from -1
    double sum = 0, sum2 = 0, lag = 0, last = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double v = d.Next();
        ASSERT_GT(v, -1.0);
        ASSERT_LT(v, 1.0);
        sum += v;
        sum2 += v * v;
        lag += v * last;
        last = v;
        ++bins[static_cast<size_t>(std::floor((v + 1.0) * 10.0))];
    }
    EXPECT_NEAR(sum / kDraws, 0.0, 1e-3);
    EXPECT_NEAR(sum2 / kDraws, 1.0 / 6.0, 1e-3);
    EXPECT_NEAR(lag / kDraws / (1.0 / 6.0), 0.0, 5e-3);
    for (size_t b = 0; b < bins.size(); ++b) {
        // The triangle's share of bin [x0, x0 + 0.1).
        const double x0 = -1.0 + 0.1 * static_cast<double>(b);
        auto cdf = [](double x) { return x < 0 ? (1 + x) * (1 + x) / 2 : 1 - (1 - x) * (1 - x) / 2; };
        const double share = cdf(x0 + 0.1) - cdf(x0);
        EXPECT_NEAR(bins[b] / static_cast<double>(kDraws), share, 0.03 * share + 1e-4) << "bin " << b;
    }

    // The error of the quantised tone, sorted by the fraction of a step of
    // the exact value.
    SineSource unit(48000), quantised(48000);
    for (SineSource* s : {&unit, &quantised}) {
        s->SetFrequency(1000);
        s->SetLevel(-20);
    }
    constexpr size_t kFrames = 2000000;
    std::vector<double> exact(kFrames);
    std::vector<int16_t> frames(2 * kFrames);
    unit.FillUnit(exact.data(), kFrames);
    quantised.FillStereo16(frames.data(), kFrames);
    const double amplitude = 32767.0 * std::pow(10.0, -20.0 / 20.0);
    std::array<double, 4> errSum{}, errPower{};
    std::array<int, 4> count{};
    for (size_t i = 0; i < kFrames; ++i) {
        const double x = amplitude * exact[i];
        const auto k = static_cast<size_t>(std::floor((x - std::floor(x)) * 4.0));
        const double e = frames[2 * i] - x;
        errSum[k] += e;
        errPower[k] += e * e;
        ++count[k];
    }
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GT(count[k], 100000);
        EXPECT_NEAR(errSum[k] / count[k], 0.0, 0.01);
        EXPECT_NEAR(errPower[k] / count[k], 0.25, 0.01);
    }
}

TEST(ToneGenerator, FollowsTheFormulaAndCarriesThePhase)
{
    struct Case {
        int freq;
        int rate;
    };
    for (const Case c : {Case{1000, 48000}, Case{2300, 44100}, Case{23999, 48000}, Case{48000, 48000},
                         Case{24000, 8000}, Case{17000, 16000}}) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz at " << c.rate);
        g_dSinePhase = 0.0;
        double phase = 0.0;
        std::vector<int16_t> expected = ReferenceTone(phase, 3 * 2048, c.freq, c.rate);
        std::vector<int16_t> got(3 * 4096, 0x5555);
        for (int b = 0; b < 3; ++b)
            GenerateSine(got.data() + b * 4096, 4096, c.freq, c.rate);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got, expected);
        EXPECT_DOUBLE_EQ(g_dSinePhase, phase);
        if (c.freq <= c.rate) {
            EXPECT_GE(g_dSinePhase, 0.0);
            EXPECT_LE(g_dSinePhase, kTwoPi);
        }
    }
    // Above the rate, one subtraction a sample lets the phase grow without
    // bound: 24000 Hz at 8000 Hz adds 6 pi and takes back 2 pi each sample.
    g_dSinePhase = 0.0;
    std::vector<int16_t> buf(8);
    GenerateSine(buf.data(), 8, 24000, 8000);
    EXPECT_NEAR(g_dSinePhase, 4 * 2 * kTwoPi, 1e-9);
}

// Sample for sample the formula's, over the whole range and each capture
// rate, from phases left by earlier buffers, across many buffers and in
// pieces of an odd number of frames; also where the value lies on a whole number (a
// quarter or half of the rate: the peaks and the zeros).
TEST(ToneGenerator, GivesTheFormulasSamplesAtEveryFrequencyAndRate)
{
    for (const int rate : {48000, 44100, 32000, 22050, 16000, 11025, 8000}) {
        std::vector<int> freqs = {1, 2, rate / 4, rate / 2, rate / 3, rate / 8, rate - 1};
        for (int f = 7; f < rate; f += 389)
            freqs.push_back(f);
        for (const int freq : freqs) {
            SCOPED_TRACE(testing::Message() << freq << " Hz at " << rate);
            g_dSinePhase = 0.0;
            double phase = 0.0;
            const std::vector<int16_t> expected = ReferenceTone(phase, 12 * 2048 + 300, freq, rate);
            std::vector<int16_t> got(expected.size(), 0x5555);
            for (int b = 0; b < 12; ++b)
                GenerateSine(got.data() + b * 4096, 4096, freq, rate);
            // The rest in pieces of an odd number of frames.
            GenerateSine(got.data() + 12 * 4096, 402, freq, rate);
            GenerateSine(got.data() + 12 * 4096 + 402, 198, freq, rate);
            ASSERT_EQ(got, expected);
            ASSERT_DOUBLE_EQ(g_dSinePhase, phase);
        }
    }
}

TEST(ToneGenerator, NothingToWriteLeavesEverythingAlone)
{
    g_dSinePhase = 1.25;
    int16_t buf[4] = {11, 12, 13, 14};
    GenerateSine(buf, 0, 1000, 48000);
    GenerateSine(buf, -4, 1000, 48000);
    EXPECT_EQ(g_dSinePhase, 1.25);
    EXPECT_EQ(buf[0], 11);
    EXPECT_EQ(buf[3], 14);
}

// The tone heard through the devices continues across a stop and a start:
// every announced buffer is the next piece of one unbroken sine.
TEST_F(AudioTest, PlayedToneIsContinuousAcrossStopAndStart)
{
    CAudioManager* m = MakeManager();
    m->m_nToneFreq = 1000;
    m_window.keepPlayed = true;
    g_dSinePhase = 0.0;
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= 8; }));
    // At this speed a buffer plays in about 5 ms, so during the stop's 40 ms
    // wait all three queued buffers come back (and the reset hands back any
    // left): none of them is refilled. One refill already under way when the
    // stop began may finish.
    LoopbackCard::SetSpeed(8.0);
    PumpMessagesFor(std::chrono::milliseconds(20));
    const int beforeStop = PlayCount();
    ASSERT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);
    const int afterStop = PlayCount();
    EXPECT_LE(afterStop - beforeStop, 1);
    for (const WAVEHDR& h : m->m_pSoundOut->m_waveHdr)
        EXPECT_NE(h.dwFlags & WHDR_DONE, 0u); // every buffer came back
    PumpMessagesFor(std::chrono::milliseconds(30));
    EXPECT_EQ(PlayCount(), afterStop);
    LoopbackCard::SetSpeed(4.0);
    ASSERT_EQ(m->SetState(AUDIO_PLAY_TONE), 1);
    ASSERT_TRUE(WaitFor([&] { return PlayCount() >= afterStop + 6; }));
    ASSERT_EQ(m->SetState(AUDIO_STOP_PLAY), 1);

    std::lock_guard<std::mutex> lk(m_window.mu);
    const int frames = static_cast<int>(m_window.played.size() / 2);
    double phase = 0.0;
    std::vector<int16_t> expected = ReferenceTone(phase, frames, 1000, 48000);
    EXPECT_EQ(m_window.played, expected);
    EXPECT_EQ(m_window.played[0], 0);
}

// The measurement tone comes back through a running capture as one sine,
// sample for sample, from its first buffer on. While capture runs, the card
// takes each written buffer at once, so the first buffer is handed back (and
// refilled on the device's thread) while the later ones are still being queued.
TEST_F(AudioTest, TestToneComesBackAsOneUnbrokenSine)
{
    CTestTone tone;
    tone.SetFrequency(997.0);
    tone.SetLevel(-6.0);
    // With nobody listening, a card this fast plays each buffer at once, so
    // the first buffer comes back (and is refilled on the device's thread)
    // while the later ones are still being queued.
    LoopbackCard::SetSpeed(1000.0);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
        PumpMessagesFor(std::chrono::milliseconds(2));
        tone.Stop();
    }
    LoopbackCard::SetSpeed(1.0);

    // Through a running capture the card passes what is played unchanged.
    MakeManager();
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        m_window.keepRecorded = true;
    }
    const size_t frames = 6 * CTestTone::kBufferFrames;
    ASSERT_EQ(tone.Start(48000), MMSYSERR_NOERROR);
    auto first = [&] {
        return std::find_if(m_window.recorded.begin(), m_window.recorded.end(), [](int16_t s) { return s != 0; });
    };
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(m_window.mu);
        return m_window.recorded.end() - first() > static_cast<std::ptrdiff_t>(2 * frames);
    }));
    tone.Stop();

    CTestTone reference; // the same tone, filled buffer after buffer on this thread
    reference.SetFrequency(997.0);
    reference.SetLevel(-6.0);
    std::vector<int16_t> expected(2 * frames);
    for (size_t at = 0; at < frames; at += CTestTone::kBufferFrames)
        reference.Fill(expected.data() + 2 * at, CTestTone::kBufferFrames);
    std::lock_guard<std::mutex> lk(m_window.mu);
    auto it = first();
    ASSERT_GE(it - m_window.recorded.begin(), 2);
    ASSERT_GE(m_window.recorded.end() - it, static_cast<std::ptrdiff_t>(2 * frames));
    // The tone starts at phase 0 (where the dither's first value, under half
    // a step, rounds to 0) ...
    ASSERT_EQ(expected[0], 0);
    ASSERT_NE(expected[2], 0); // ... and its second frame is the first that is not silent
    it -= 2;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), it));
}
