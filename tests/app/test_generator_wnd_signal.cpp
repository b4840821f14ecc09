// SPDX-License-Identifier: GPL-3.0-or-later
// What the function generator window plays, as the page's input captures
// it on the loopback card: a pair 90 degrees apart, a square wave with
// nothing folded back, and changes while playing that reach the stream
// without a step or a gap.
#include "tests/app/GeneratorFixture.h"

#include "analysis/Fft.h"
#include "analysis/SineFit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

// The right channel 90 degrees ahead of the left, read back from what the
// input captured within 0.05 degree.
TEST_F(GeneratorWndTest, PlaysAPairNinetyDegreesApart)
{
    Enter(IDC_G_PHASE, "90");
    EXPECT_EQ(Text(IDC_G_PHASE), "90.00");
    Start();
    ASSERT_TRUE(Capture(24000));
    const SineFit::Result l = SineFit::Fit(m_rec.left.data(), 24000, m_rec.rate, 1000);
    const SineFit::Result r = SineFit::Fit(m_rec.right.data(), 24000, m_rec.rate, 1000);
    ASSERT_TRUE(l.ok && r.ok);
    double dDegrees = (r.phase - l.phase) * 180 / std::numbers::pi;
    dDegrees = std::remainder(dDegrees, 360.0);
    EXPECT_NEAR(dDegrees, 90, 0.05);
    EXPECT_NE(Readout().find("超前左声道 90.00 度"), std::string::npos) << Readout();
}

// A square wave's captured spectrum: its harmonics, and nothing else above
// -100 dBFS (a harmonic past half the rate folded back would show up
// between them, the 21st of 1234.56 Hz at -44 dBFS).
TEST_F(GeneratorWndTest, ASquareWaveHasNothingFoldedBack)
{
    ASSERT_TRUE(PressKey(&m_pWnd->m_cbShape[0], VK_DOWN)); // 方波
    ASSERT_EQ(m_pWnd->Settings().left.shape, GeneratorShape::Square);
    Enter(IDC_G_FREQUENCY_L, "1234.56");
    Start();
    constexpr uint32_t n = 65536;
    ASSERT_TRUE(Capture(n));
    const double dRate = m_rec.rate;
    // Blackman-Harris (four terms): side lobes 92 dB down.
    std::vector<double> re(n), out(n), im(n);
    double dSum = 0, dEnergy = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        re[i] = m_rec.left[i] * w;
        dSum += w;
        dEnergy += w * w;
    }
    FftCompute(n, false, re.data(), nullptr, out.data(), im.data());
    const double dBin = dRate / n, f0 = 1234.56;
    double dWorst = -400, dWorstHz = 0, dFundamentalPower = 0;
    for (uint32_t k = 12; k < n / 2; ++k) {
        const double hz = k * dBin;
        const double power = out[k] * out[k] + im[k] * im[k];
        const double harmonic = std::round(hz / f0);
        if (std::fabs(hz - harmonic * f0) <= 12 * dBin) {
            if (harmonic == 1)
                dFundamentalPower += power;
            continue;
        }
        const double db = Db(2 * std::sqrt(power) / dSum);
        if (db > dWorst)
            dWorst = db, dWorstHz = hz;
    }
    // Its whole main lobe: a sine of peak A gives (A/2)^2 n sum(w^2).
    const double dFundamental = Db(2 * std::sqrt(dFundamentalPower / (n * dEnergy)));
    // The fundamental of a square of peak 0.1: 0.1 * 4 / pi.
    EXPECT_NEAR(dFundamental, Db(0.4 / std::numbers::pi), 0.1);
    EXPECT_LT(dWorst, -100) << "at " << dWorstHz << " Hz";
}

// A frequency and a level changed while playing reach the stream through
// the engine's handover, in the same stream: no step between two samples
// larger than the louder sine's steepest slope allows, and no gap.
TEST_F(GeneratorWndTest, ChangesWhilePlayingHaveNoStepAndNoGap)
{
    Start();
    ASSERT_TRUE(Capture(2)); // from when it is heard
    PumpMessagesFor(std::chrono::milliseconds(300));
    Enter(IDC_G_FREQUENCY_L, "1500");
    PumpMessagesFor(std::chrono::milliseconds(300));
    Enter(IDC_G_LEVEL_L, "-10");
    PumpMessagesFor(std::chrono::milliseconds(500));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs + 1);
    EXPECT_EQ(m_pWnd->Settings().left.frequencyHz, 1500);
    EXPECT_EQ(m_pWnd->Settings().left.levelDbfs, -10);
    const std::vector<float>& x = m_rec.left;
    ASSERT_GT(x.size(), static_cast<size_t>(m_rec.rate)) << "a second and more captured";
    // The sine's steepest step: peak * 2 pi f / rate, at most 0.0622 for
    // -10 dBFS at 1500 Hz.
    const double dMaxStep = std::pow(10.0, -10.0 / 20) * 2 * std::numbers::pi * 1500 / m_rec.rate * 1.05;
    double dWorst = 0;
    size_t nWorstAt = 0, nQuiet = 0, nLongestQuiet = 0, nQuietAt = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        const double step = std::fabs(static_cast<double>(x[i]) - x[i - 1]);
        if (step > dWorst)
            dWorst = step, nWorstAt = i;
        nQuiet = std::fabs(x[i]) < 1e-3 ? nQuiet + 1 : 0;
        if (nQuiet > nLongestQuiet)
            nLongestQuiet = nQuiet, nQuietAt = i;
    }
    EXPECT_LT(dWorst, dMaxStep) << "at sample " << nWorstAt << " of " << x.size();
    // A sine crosses zero within 0.1 % of full scale for a few samples; a
    // stream started again falls silent for a buffer or more.
    EXPECT_LT(nLongestQuiet, static_cast<size_t>(m_rec.rate / 1000)) << "samples silent in a row up to " << nQuietAt;
}

} // namespace
