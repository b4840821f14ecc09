// SPDX-License-Identifier: GPL-3.0-or-later
// The loudspeaker parameters against drivers whose impedance is known
// analytically: the electrical model built from chosen mechanical parameters
// (moving mass, compliance, force factor, mechanical resistance), measured
// as a sweep would give it, with a little noise on every point.
#include "analysis/ThieleSmall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A driver as the physics gives it; its electrical parameters follow.
struct Driver {
    double re;  // ohms
    double le;  // henries (the voice coil as one inductance when l2 is 0)
    double mms; // kg
    double cms; // m/N
    double bl;  // T m
    double rms; // mechanical resistance, kg/s
    double l2 = 0, r2 = 0;

    double Fs() const { return 1.0 / (2 * kPi * std::sqrt(mms * cms)); }
    double Qms() const { return 2 * kPi * Fs() * mms / rms; }
    double Qes() const { return 2 * kPi * Fs() * mms * re / (bl * bl); }
    double Res() const { return bl * bl / rms; }
    ThieleSmall::Electrical Electrical() const
    {
        ThieleSmall::Electrical e;
        e.re = re;
        e.fs = Fs();
        e.res = Res();
        e.qms = Qms();
        e.le = le;
        e.le2 = le;
        e.l2 = l2;
        e.r2 = r2;
        return e;
    }
    // 10 Hz to 20 kHz at 1/24 octave, each point off by up to `noise` of
    // itself in magnitude and as much in phase (radians). With a rate, the
    // curve of the model made digital by the bilinear transform, as a device
    // under test of the command line's tests makes it: each frequency reads
    // the model's at rate / pi * tan(pi f / rate), which leaves the
    // resonance where it is and makes the coil's reactance at 20 kHz three
    // times the model's at 48 kHz.
    std::vector<ThieleSmall::Point> Curve(double noise, unsigned seed = 1, double warpRate = 0) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> off(-noise, noise);
        std::vector<ThieleSmall::Point> curve;
        for (double f = 10; f <= 20000 * 1.0001; f *= std::pow(2.0, 1.0 / 24)) {
            const double at = warpRate > 0 ? warpRate / kPi * std::tan(kPi * f / warpRate) : f;
            const std::complex<double> z = ThieleSmall::Model(Electrical(), at);
            curve.push_back({f, z * (1.0 + off(random)) * std::polar(1.0, off(random))});
        }
        return curve;
    }
};

// A 10-inch woofer, a 5-inch full-range with a lossy voice coil, a small
// mid-range.
const Driver kWoofer{3.2, 0.27e-3, 0.040, 3.47e-4, 9.1, 2.1};
const Driver kFullRange{6.4, 0.6e-3, 0.0085, 8.0e-4, 5.8, 0.55, 1.1e-3, 9.0};
const Driver kMidRange{5.6, 0.08e-3, 0.0032, 1.6e-4, 4.2, 1.4};

void ExpectWithin(double actual, double expected, double relative, const char* what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * relative) << what;
}

TEST(ThieleSmallTest, FitsTheElectricalParametersOfKnownDrivers)
{
    const struct {
        const Driver* d;
        double warpRate;
    } cases[] = {{&kWoofer, 0}, {&kFullRange, 0}, {&kMidRange, 0}, {&kWoofer, 48000}};
    for (const auto& c : cases) {
        const Driver* d = c.d;
        SCOPED_TRACE(d->Fs() + c.warpRate);
        const ThieleSmall::Electrical e = ThieleSmall::Fit(d->Curve(0.002, 1, c.warpRate));
        ASSERT_TRUE(e.valid);
        ExpectWithin(e.fs, d->Fs(), 0.001, "fs");
        ExpectWithin(e.re, d->re, 0.002, "Re");
        ExpectWithin(e.qms, d->Qms(), 0.005, "Qms");
        ExpectWithin(e.qes, d->Qes(), 0.005, "Qes");
        const double qts = d->Qms() * d->Qes() / (d->Qms() + d->Qes());
        ExpectWithin(e.qts, qts, 0.005, "Qts");
        // What the voice coil reads at 1 kHz: its inductance, or for the
        // lossy coil the reactance of Le and L2 parallel to R2 there.
        const double w = 2 * kPi * 1000;
        const std::complex<double> coil =
            d->l2 > 0 ? std::complex<double>(0, w * d->le) +
                            std::complex<double>(0, w * d->l2) * d->r2 / (d->r2 + std::complex<double>(0, w * d->l2))
                      : std::complex<double>(0, w * d->le);
        ExpectWithin(e.le1k, coil.imag() / w, 0.01, "Le at 1 kHz");
        EXPECT_LT(e.rmsError, 0.01);
    }
}

// The lossy voice coil's L2/R2 model reproduces the curve above the
// resonance, where one inductance cannot.
TEST(ThieleSmallTest, TheL2R2ModelFollowsALossyVoiceCoil)
{
    const ThieleSmall::Electrical e = ThieleSmall::Fit(kFullRange.Curve(0));
    ASSERT_TRUE(e.valid);
    ASSERT_GT(e.l2, 0);
    ThieleSmall::Electrical single = e;
    single.l2 = 0;
    double worstModel = 0, worstSingle = 0;
    for (double f = 3 * e.fs; f <= 20000; f *= 1.1) {
        const std::complex<double> z = ThieleSmall::Model(kFullRange.Electrical(), f);
        worstModel = std::max(worstModel, std::abs(ThieleSmall::Model(e, f) - z) / std::abs(z));
        worstSingle = std::max(worstSingle, std::abs(ThieleSmall::Model(single, f) - z) / std::abs(z));
    }
    EXPECT_LT(worstModel, 0.01);
    EXPECT_GT(worstSingle, 0.05);
}

// The woofer measured again with 10 g on its cone, and in a 30-litre box.
TEST(ThieleSmallTest, GivesTheMechanicalParametersByAddedMassAndByClosedBox)
{
    const double sd = 0.033; // m^2
    const double vas = ThieleSmall::kRho * ThieleSmall::kSoundSpeed * ThieleSmall::kSoundSpeed * sd * sd * kWoofer.cms;
    const ThieleSmall::Electrical free = ThieleSmall::Fit(kWoofer.Curve(0.002));
    Driver loaded = kWoofer;
    loaded.mms += 0.010;
    const ThieleSmall::Mechanical byMass =
        ThieleSmall::AddedMass(free, ThieleSmall::Fit(loaded.Curve(0.002, 2)), 0.010, sd);
    Driver boxed = kWoofer;
    const double vb = 0.030;
    const double cab = vb / (ThieleSmall::kRho * ThieleSmall::kSoundSpeed * ThieleSmall::kSoundSpeed * sd * sd);
    boxed.cms = kWoofer.cms * cab / (kWoofer.cms + cab);
    const ThieleSmall::Mechanical byBox = ThieleSmall::ClosedBox(free, ThieleSmall::Fit(boxed.Curve(0.002, 3)), vb, sd);
    for (const ThieleSmall::Mechanical* m : {&byMass, &byBox}) {
        ASSERT_TRUE(m->valid);
        ExpectWithin(m->mms, kWoofer.mms, 0.02, "Mms");
        ExpectWithin(m->cms, kWoofer.cms, 0.02, "Cms");
        ExpectWithin(m->bl, kWoofer.bl, 0.02, "BL");
        ExpectWithin(m->vas, vas, 0.02, "Vas");
    }
}

TEST(ThieleSmallTest, SaysWhyACurveOrAPairGivesNoParameters)
{
    using Problem = ThieleSmall::Problem;
    // A resistor and an inductance: no resonance.
    Driver none = kWoofer;
    none.bl = 0.01;
    EXPECT_EQ(ThieleSmall::Fit(none.Curve(0)).problem, Problem::NoResonance);
    std::vector<ThieleSmall::Point> curve = kWoofer.Curve(0);
    EXPECT_EQ(ThieleSmall::Fit({curve.begin(), curve.begin() + 5}).problem, Problem::TooFewPoints);
    // An octave a point: the peak is there, its width is not.
    std::vector<ThieleSmall::Point> coarse;
    for (size_t i = 0; i < curve.size(); i += 24)
        coarse.push_back(curve[i]);
    EXPECT_EQ(ThieleSmall::Fit(coarse).problem, Problem::TooFewInPeak);
    EXPECT_FALSE(ThieleSmall::Fit(coarse).valid);

    const ThieleSmall::Electrical free = ThieleSmall::Fit(curve);
    ASSERT_TRUE(free.valid);
    Driver barely = kWoofer;
    barely.mms += 0.001; // fs falls 1.2 %
    EXPECT_EQ(ThieleSmall::AddedMass(free, ThieleSmall::Fit(barely.Curve(0)), 0.001, 0.033).problem,
              Problem::TooLittleChange);
    EXPECT_EQ(ThieleSmall::AddedMass(free, free, 0, 0.033).problem, Problem::NotPositive);
    EXPECT_EQ(ThieleSmall::ClosedBox(free, ThieleSmall::Fit(coarse), 0.03, 0.033).problem, Problem::CurveMissing);
}

} // namespace
