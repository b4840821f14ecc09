// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window's octave analyser on the loopback card: periodic pink
// noise reads flat in every resolved 1/3-octave band, a tone at a band's
// centre reads its level there, the weightings change a low tone by their
// formulas' amounts, and the Leq holds until 复位.
#include "tests/app/MeasureFixture.h"

#include "analysis/BandWeighting.h"
#include "app/common/CalibrationStore.h"
#include "app/instruments/SpectrumWnd.h"
#include "audio/PeriodicNoise.h"
#include "audio/PlayStream.h"
#include "tests/app/OctaveWndFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace UiDriver;

TEST_F(OctaveWndTest, PinkNoiseReadsFlatInEveryResolvedThirdOctaveBand)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    Choose(pWnd->m_cbBands, 2);     // 1/3 octave
    Choose(pWnd->m_cbWeighting, 0); // Z
    Choose(pWnd->m_cbLeq, 1);       // 10 s
    ASSERT_TRUE(pWnd->OctaveShown());
    // A period of 65536 samples (1.37 s): over 10 s of transforms at every
    // offset the lines' cross terms average out and each band holds the
    // power of its lines, equal for every 1/3 octave of a 1/f spectrum.
    const PeriodicNoise noise(65536, true, 7);
    const double dScale = 0.5 / noise.Peak();
    size_t nAt = 0;
    ASSERT_EQ(m_play.Start(48000,
                           [&, nAt](int16_t* p, int n) mutable {
                               for (int i = 0; i < n; ++i, nAt = (nAt + 1) % 65536) {
                                   const double v = noise.At(static_cast<int>(nAt)) * dScale;
                                   p[2 * i] = p[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
                               }
                           }),
              MMSYSERR_NOERROR);
    MeasureAgain(*pWnd, std::chrono::seconds(40));
    const OctaveMeter& meter = pWnd->Octave().Meter();
    const std::vector<double> db = meter.BandDb();
    const size_t nFirst = meter.FirstResolvedBand();
    ASSERT_GE(db.size(), nFirst + 20);
    double dMean = 0;
    for (size_t i = nFirst; i < db.size(); ++i)
        dMean += db[i] / static_cast<double>(db.size() - nFirst);
    for (size_t i = nFirst; i < db.size(); ++i)
        EXPECT_NEAR(db[i], dMean, 0.3) << meter.Bands()->Bands()[i].label;
    // The bands are the 1/3-octave ones from 160 Hz (6 bins of 5.86 Hz)
    // up to 20 kHz at 48000 Hz.
    EXPECT_EQ(meter.Bands()->Bands()[nFirst].label, "160");
    EXPECT_EQ(meter.Bands()->Bands().back().label, "20k");
}

TEST_F(OctaveWndTest, AToneAtABandsCentreReadsItsLevelInItsBand)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    const struct {
        int nShow;
        OctaveBands::Fraction fraction;
        int x;
        double dbfs;
    } cases[] = {
        {1, OctaveBands::Fraction::Octave, -2, -10},  // 250 Hz
        {2, OctaveBands::Fraction::Third, 0, -20},    // 1 kHz
        {3, OctaveBands::Fraction::Sixth, 4, -15},    // 1.78 kHz
        {4, OctaveBands::Fraction::Twelfth, 20, -30}, // 3.16 kHz
    };
    Choose(pWnd->m_cbLeq, 0); // 1 s
    for (const auto& c : cases) {
        const double dHz = OctaveBands::MidHz(c.fraction, c.x);
        SCOPED_TRACE(dHz);
        Choose(pWnd->m_cbBands, c.nShow);
        StartTone(Text(dHz).c_str(), Text(c.dbfs).c_str());
        MeasureAgain(*pWnd, std::chrono::seconds(10));
        const OctaveMeter& meter = pWnd->Octave().Meter();
        const size_t n = BandOf(meter, dHz);
        ASSERT_LT(n, meter.BandDb().size());
        ASSERT_GE(n, meter.FirstResolvedBand());
        EXPECT_NEAR(meter.BandDb()[n], c.dbfs, 0.1);
        EXPECT_LT(meter.BandDb()[n - 1], c.dbfs - 25);
        EXPECT_LT(meter.BandDb()[n + 1], c.dbfs - 25);
        EXPECT_NEAR(meter.OverallDb(), c.dbfs, 0.1);
        EXPECT_STREQ(meter.Unit(), "dBFS");
        ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE))); // stops it
    }
}

TEST_F(OctaveWndTest, TheWeightingsChangeALowToneByTheirFormulasAmounts)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    // 65536 points (0.73 Hz a bin): the tone's main lobe, +-3 Hz, sees one
    // gain of the weighting, as the formula gives it at 100 Hz.
    Choose(pWnd->m_cbSize, 6);
    Choose(pWnd->m_cbBands, 2);
    Choose(pWnd->m_cbLeq, 0);
    StartTone("100", "-12");
    double dZ = 0;
    for (const auto& [n, w] : {std::pair{0, Weighting::Z}, std::pair{1, Weighting::A}, std::pair{2, Weighting::C}}) {
        Choose(pWnd->m_cbWeighting, n);
        ASSERT_EQ(pWnd->Octave().Meter().GetSettings().weighting, w);
        MeasureAgain(*pWnd, std::chrono::seconds(10));
        const double d = pWnd->Octave().Meter().OverallDb();
        if (w == Weighting::Z)
            dZ = d;
        EXPECT_NEAR(d - dZ, BandWeighting::Db(w, 100), 0.05) << n;
    }
    // A reads 19.1 dB lower there, C 0.3 dB: the table checked in analysis.
    EXPECT_LT(BandWeighting::Db(Weighting::A, 100), -19);
}

TEST_F(OctaveWndTest, TheLeqHoldsOnceItsTimeIsFullUntilReset)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    Choose(pWnd->m_cbBands, 1);
    Choose(pWnd->m_cbLeq, 0); // 1 s
    StartTone("1000", "-20");
    MeasureAgain(*pWnd, std::chrono::seconds(10));
    const OctaveMeter& meter = pWnd->Octave().Meter();
    EXPECT_NEAR(meter.OverallDb(), -20, 0.1);
    EXPECT_NEAR(meter.Elapsed(), 1.0, 1e-9);
    // Silence after the time is full changes nothing: the 1 s holds.
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    PumpMessagesFor(std::chrono::milliseconds(1500));
    EXPECT_NEAR(meter.OverallDb(), -20, 0.1);
    EXPECT_NE(pWnd->Octave().m_view.SummaryText().Str().find("已满"), std::string::npos);
    // 复位 starts it again, on the silence.
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_S_LEQ_RESET)));
    EXPECT_LT(meter.Elapsed(), 0.5);
    ASSERT_TRUE(WaitFor([&] { return meter.Complete(); }, std::chrono::seconds(10)));
    EXPECT_LT(meter.OverallDb(), -80);

    // Until 复位: the time only grows.
    Choose(pWnd->m_cbLeq, 3);
    ASSERT_TRUE(WaitFor([&] { return meter.Elapsed() > 1.5; }, std::chrono::seconds(10)));
    EXPECT_FALSE(meter.Complete());
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_S_LEQ_RESET)));
    EXPECT_LT(meter.Elapsed(), 0.5);
}

TEST_F(OctaveWndTest, WithTheInputCalibratedTheBandsReadDbv)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    Choose(pWnd->m_cbBands, 2);
    Choose(pWnd->m_cbLeq, 0);
    // 2 V RMS at full scale: a tone at -20 dBFS is 0.2 V, -13.98 dBV.
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 2.0));
    StartTone("1000", "-20");
    MeasureAgain(*pWnd, std::chrono::seconds(10));
    const OctaveMeter& meter = pWnd->Octave().Meter();
    EXPECT_STREQ(meter.Unit(), "dBV");
    EXPECT_NEAR(meter.BandDb()[BandOf(meter, 1000)], 20 * std::log10(0.2), 0.1);
    EXPECT_NEAR(meter.OverallDb(), 20 * std::log10(0.2), 0.1);
    EXPECT_NE(pWnd->Octave().m_view.SummaryText().Str().find("dBV"), std::string::npos);
}

} // namespace
