// SPDX-License-Identifier: GPL-3.0-or-later
// The distortion sweeps' engine (ThdSweepSource, ThdSweepCapture) driven
// in-process through devices under test of known transfer: THD, THD+N and
// the harmonics of every step against the values computed here from the
// transfer, the 1 % THD+N point of a soft clipper, the latency found from the
// lead, and a sweep that overloads the input stopping there.
#include "tests/app/ThdSweepBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr double kTolDb = 0.2;

double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Amplitudes of harmonics 0..nMax of device(A sin θ), from the periodic
// trapezoid rule, exact to rounding for a smooth transfer.
std::vector<double> Harmonics(const std::function<double(double)>& device, double amplitude, int nMax)
{
    constexpr int kPoints = 4096;
    std::vector<double> y(kPoints);
    for (int m = 0; m < kPoints; ++m)
        y[m] = device(amplitude * std::sin(2.0 * std::numbers::pi * m / kPoints));
    std::vector<double> amps(static_cast<size_t>(nMax) + 1);
    for (int n = 0; n <= nMax; ++n) {
        double a = 0, b = 0;
        for (int m = 0; m < kPoints; ++m) {
            const double theta = 2.0 * std::numbers::pi * n * m / kPoints;
            a += y[m] * std::cos(theta);
            b += y[m] * std::sin(theta);
        }
        amps[n] = std::hypot(a, b) * 2.0 / kPoints;
    }
    return amps;
}

// White noise of the device under test, RMS as a fraction of full scale:
// -120 dBFS (AES17), well above the float samples' own rounding, so that
// the floors are the noise's.
struct Hiss {
    static constexpr double kRms = 1e-6 / std::numbers::sqrt2;
    std::mt19937 random{12345};
    std::normal_distribution<double> normal{0.0, kRms};
    double operator()() { return normal(random); }
};

// THD+N in dB of harmonic amplitudes h[1..] and the hiss.
double ThdnWithHissDb(const std::vector<double>& h)
{
    double distortion = 0;
    for (size_t n = 2; n < h.size(); ++n)
        distortion += h[n] * h[n] / 2;
    return 10.0 * std::log10((distortion + Hiss::kRms * Hiss::kRms) / (h[1] * h[1] / 2));
}

double SoftClip(double x)
{
    constexpr double kGain = 2.0;
    return std::tanh(kGain * x) / kGain;
}

// The soft clipper's THD (H2..H9, all below half the rate at 1 kHz) and
// THD+N (every harmonic: those above half the rate fold into the band).
struct Expected {
    double thdDb, thdnDb;           // THD+N with the hiss
    std::vector<double> harmonicDb; // [n] for n >= 2
};

Expected SoftClipAt(double amplitude)
{
    const std::vector<double> h = Harmonics(SoftClip, amplitude, 60);
    double thd = 0;
    Expected e;
    e.harmonicDb.assign(h.size(), 0);
    for (size_t n = 2; n < h.size(); ++n) {
        if (n <= 9)
            thd += h[n] * h[n];
        e.harmonicDb[n] = Db(h[n] / h[1]);
    }
    e.thdDb = 10.0 * std::log10(thd) - Db(h[1]);
    e.thdnDb = ThdnWithHissDb(h);
    return e;
}

// A figure that the point says lies below its floor truly does; one that
// stands well clear of its floor lies within the tolerance of the true one
// (closer to it, the noise in its lobe adds to it or takes from it by more).
// Figures well below their floor are counted, and how many of them are said
// to be: the noise in a lobe now and then reads above the floor (3 dB over
// the lobe's mean noise), so that not every one is.
struct FloorTally {
    int wellBelow = 0, flagged = 0;
    void Expect(double share) const
    {
        EXPECT_GE(flagged, share * wellBelow) << flagged << " of " << wellBelow << " well below the floor said so";
    }
};

void ExpectFigure(const char* what, double level, bool belowFloor, double measured, double floor, double truth,
                  FloorTally& tally)
{
    constexpr double kClearDb = 30, kWellBelowDb = 10;
    const std::string at = std::string(what) + " at " + std::to_string(level) + " dBFS, floor " + std::to_string(floor);
    if (truth < floor - kWellBelowDb) {
        ++tally.wellBelow;
        tally.flagged += belowFloor ? 1 : 0;
    }
    if (belowFloor) {
        EXPECT_LT(truth, floor + kTolDb) << at;
    } else if (truth > floor + kClearDb) {
        EXPECT_NEAR(measured, truth, kTolDb) << at;
    }
}

TEST(ThdSweepEngine, SoftClipperAgainstLevelMatchesItsTransfer)
{
    ThdSweepPlan::LevelSweep sweep; // 1 kHz, -60 to 0 dBFS in 1 dB
    const ThdSweepPlan plan = ThdSweepPlan::Levels(sweep, kRate);
    ThdSweepBench bench;
    Hiss hiss;
    const ThdSweepBench::Outcome out = bench.Run(plan, [&hiss](double x) { return SoftClip(x) + hiss(); });
    ASSERT_EQ(out.state, ThdSweepCapture::State::Done);
    ASSERT_EQ(out.result.points.size(), plan.Steps().size());
    int thdMeasured = 0;
    FloorTally thdFloor, harmonicFloor, evenFloor;
    for (const ThdSweepPoint& p : out.result.points) {
        ASSERT_NE(p.status, ThdPointStatus::Overload);
        ASSERT_NE(p.status, ThdPointStatus::NoSignal) << p.levelDbfs;
        const Expected e = SoftClipAt(std::pow(10.0, p.levelDbfs / 20.0));
        ExpectFigure("THD", p.levelDbfs, p.thdBelowFloor, p.report.thdDb, p.thdFloorDb, e.thdDb, thdFloor);
        FloorTally thdn;
        ExpectFigure("THD+N", p.levelDbfs, p.thdnBelowFloor, p.report.thdnDb, p.thdnFloorDb, e.thdnDb, thdn);
        ExpectFigure("H3", p.levelDbfs, p.harmonicBelowFloor[1], p.HarmonicDb(1), p.report.harmonicFloorDb,
                     e.harmonicDb[3], harmonicFloor);
        ExpectFigure("H5", p.levelDbfs, p.harmonicBelowFloor[3], p.HarmonicDb(3), p.report.harmonicFloorDb,
                     e.harmonicDb[5], harmonicFloor);
        // An odd transfer makes no even harmonics: they read the floor.
        ++evenFloor.wellBelow;
        evenFloor.flagged += p.harmonicBelowFloor[0] ? 1 : 0;
        EXPECT_NEAR(p.report.thdPercent, 100.0 * std::pow(10.0, p.report.thdDb / 20.0), 1e-9);
        thdMeasured += p.thdBelowFloor ? 0 : 1;
    }
    // The top of the sweep stands well above the hiss.
    EXPECT_GE(thdMeasured, 20);
    thdFloor.Expect(0.9);
    harmonicFloor.Expect(0.9);
    evenFloor.Expect(0.9);
    EXPECT_GT(thdFloor.wellBelow, 5);

    // Where the true THD+N crosses 1 %, by bisection on the transfer.
    double lo = -60, hi = 0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (SoftClipAt(std::pow(10.0, mid / 20.0)).thdnDb < -40 ? lo : hi) = mid;
    }
    const std::optional<double> onePercent = out.result.OnePercentLevelDbfs();
    ASSERT_TRUE(onePercent.has_value());
    EXPECT_NEAR(*onePercent, lo, kTolDb);
}

// First-order low-pass (one pole, cut-off kCutoffHz), then y = u + a u² + b u³.
struct LowPassPolynomial {
    static constexpr double kCutoffHz = 3000, kA = 0.05, kB = 0.1;
    double alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * kCutoffHz / kRate);
    double state = 0;

    double operator()(double x)
    {
        state += alpha * (x - state);
        return state + kA * state * state + kB * state * state * state;
    }
    double Gain(double hz) const
    {
        const double w = 2.0 * std::numbers::pi * hz / kRate;
        const double re = 1.0 - (1.0 - alpha) * std::cos(w), im = (1.0 - alpha) * std::sin(w);
        return alpha / std::hypot(re, im);
    }
};

// Where a harmonic of frequency hz lands once folded into 0..rate/2.
double Folded(double hz)
{
    const double f = std::fmod(hz, kRate);
    return f <= kRate / 2 ? f : kRate - f;
}

TEST(ThdSweepEngine, FilteredPolynomialAgainstFrequencyMatchesItsTransfer)
{
    ThdSweepPlan::FrequencySweep sweep; // 20 Hz to 20 kHz, 1/3 octave, -6 dBFS
    const ThdSweepPlan plan = ThdSweepPlan::Frequencies(sweep, kRate);
    LowPassPolynomial dut;
    ThdSweepBench bench;
    Hiss hiss;
    const ThdSweepBench::Outcome out = bench.Run(plan, [&](double x) { return dut(x) + hiss(); });
    ASSERT_EQ(out.state, ThdSweepCapture::State::Done);
    ASSERT_EQ(out.result.points.size(), plan.Steps().size());
    int compared = 0;
    for (size_t k = 0; k < plan.Steps().size(); ++k) {
        const ThdSweepStep& step = plan.Steps()[k];
        const ThdSweepPoint& p = out.result.points[k];
        const double f = step.frequencyHz, bin = kRate / static_cast<double>(step.window);
        ASSERT_EQ(p.status, ThdPointStatus::Ok) << f;
        const double u = std::pow(10.0, sweep.levelDbfs / 20.0) * dut.Gain(f);
        const double fundamental = u + 0.75 * LowPassPolynomial::kB * u * u * u;
        const double h2 = LowPassPolynomial::kA * u * u / 2, h3 = LowPassPolynomial::kB * u * u * u / 4;
        EXPECT_NEAR(p.report.thdnDb, ThdnWithHissDb({0, fundamental, h2, h3}), kTolDb) << f;
        EXPECT_EQ(p.thdMeasured, 2 * f < kRate / 2) << f;
        // THD reads the harmonics at their own places below half the rate:
        // compared where neither real harmonic folds onto another's place,
        // DC or the fundamental, nor lies at half the rate with its alias.
        bool clear = true;
        for (int n = 2; n <= 3; ++n) {
            const double at = Folded(n * f);
            clear = clear && std::fabs(at - kRate / 2) > 10 * bin;
            for (int m = 0; m <= 9; ++m)
                clear = clear && (m == n || std::fabs(at - Folded(m * f)) > 10 * bin);
        }
        if (!clear || !p.thdMeasured)
            continue;
        ++compared;
        const double inBand2 = h2, inBand3 = 3 * f < kRate / 2 ? h3 : 0;
        EXPECT_NEAR(p.report.thdDb, Db(std::hypot(inBand2, inBand3) / fundamental), kTolDb) << f;
        EXPECT_NEAR(p.HarmonicDb(0), Db(h2 / fundamental), kTolDb) << f;
        if (3 * f < kRate / 2) {
            EXPECT_NEAR(p.HarmonicDb(1), Db(h3 / fundamental), kTolDb) << f;
        }
    }
    EXPECT_GE(compared, 20);
}

// A gain of 4 into a hard limit at full scale: the input overloads from
// -12.04 dBFS on; the sweep ends at the first such step and plays no harder.
TEST(ThdSweepEngine, OverloadEndsTheSweepAtThatStep)
{
    ThdSweepPlan::LevelSweep sweep;
    sweep.fromDbfs = -30;
    const ThdSweepPlan plan = ThdSweepPlan::Levels(sweep, kRate);
    ThdSweepBench bench;
    const ThdSweepBench::Outcome out = bench.Run(plan, [](double x) { return 4.0 * x; });
    ASSERT_EQ(out.state, ThdSweepCapture::State::Overload);
    ASSERT_TRUE(out.result.Overloaded());
    const double overloadAt = Db(32767.0 / 32768.0 / 4.0); // the peak reaching full scale
    size_t first = 0;
    while (first < plan.Steps().size() && plan.Steps()[first].levelDbfs < overloadAt)
        ++first;
    ASSERT_LT(first, plan.Steps().size());
    ASSERT_EQ(out.result.points.size(), first + 1);
    for (size_t k = 0; k < first; ++k)
        EXPECT_NE(out.result.points[k].status, ThdPointStatus::Overload) << out.result.points[k].levelDbfs;
    EXPECT_EQ(out.result.points.back().status, ThdPointStatus::Overload);
    // The next step may have begun while its predecessor came back; none
    // after it did, and the source fell silent once the sweep had ended.
    EXPECT_LE(bench.playedPeak, std::pow(10.0, plan.Steps()[first + 1].levelDbfs / 20.0) * (1 + 1e-6));
    EXPECT_GT(bench.playedAfterEnd, 0u);
    EXPECT_EQ(bench.peakAfterEnd, 0.0);
}

struct LatencyCase {
    const char* name;
    size_t leftover; // frames of an earlier signal before the latency's silence
    size_t latency;  // frames
    double fromDbfs; // the first step's level
    bool connected;  // the device passes the signal at all
};

class ThdSweepLatency : public ::testing::TestWithParam<LatencyCase> {};

// The latency is found from the lead, also when the first step is too quiet
// to be told from an input's noise or when the path still holds a signal
// played before, and nothing coming back ends the sweep.
TEST_P(ThdSweepLatency, FoundFromTheLead)
{
    const LatencyCase& c = GetParam();
    ThdSweepPlan::LevelSweep sweep;
    sweep.fromDbfs = c.fromDbfs;
    sweep.toDbfs = c.fromDbfs + 2;
    const ThdSweepPlan plan = ThdSweepPlan::Levels(sweep, kRate);
    ThdSweepBench bench;
    bench.latency = c.latency;
    bench.leftover = c.leftover;
    const ThdSweepBench::Outcome out = bench.Run(plan, [&c](double x) { return c.connected ? 0.5 * x : 0.0; });
    if (!c.connected) {
        EXPECT_EQ(out.state, ThdSweepCapture::State::NoOnset);
        EXPECT_TRUE(out.result.points.empty());
        return;
    }
    ASSERT_EQ(out.state, ThdSweepCapture::State::Done);
    ASSERT_TRUE(out.latency.has_value());
    // The lead's sine needs a sample or two to rise above the onset's level.
    EXPECT_GE(*out.latency, c.leftover + c.latency);
    EXPECT_LE(*out.latency, c.leftover + c.latency + static_cast<size_t>(kRate * 0.0005));
    ASSERT_EQ(out.result.points.size(), 3u);
    for (const ThdSweepPoint& p : out.result.points)
        EXPECT_NEAR(p.report.fundamentalDbfs, p.levelDbfs + Db(0.5), 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThdSweepLatency,
                         ::testing::Values(LatencyCase{"none", 0, 0, -20, true},
                                           LatencyCase{"short", 0, 1234, -20, true},
                                           LatencyCase{"a second", 0, 48000, -20, true},
                                           LatencyCase{"quiet first step", 0, 5000, -90, true},
                                           LatencyCase{"an earlier signal left over", 30000, 4800, -20, true},
                                           LatencyCase{"nothing connected", 0, 1234, -20, false}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

} // namespace
