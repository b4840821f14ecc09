// SPDX-License-Identifier: GPL-3.0-or-later
// The "测量" page on the loopback card with a circuit of known distortion and
// noise between output and input: its read-outs against the circuit's
// analytic values, the readings in volts after calibration, the test tone,
// export, and what it says when there is nothing to measure.
#include "tests/app/MeasureFixture.h"

#include "analysis/NoiseWeighting.h"

#include "platform/core/Profile.h"
#include "platform/wnd/CHostedControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>

namespace {

using namespace UiDriver;

class MeasurePageTest : public MeasureTest {
  protected:
    // The number after a label in a read-out ("H3 -60.2"), NaN when absent.
    double Number(UINT nID, const std::string& label)
    {
        const std::string text = PageText(nID);
        std::smatch m;
        if (!std::regex_search(
                text, m,
                std::regex(std::regex_replace(label, std::regex("[+()]"), "\\$&") + "\\s*(-?[0-9]+(\\.[0-9]+)?)")))
            return std::nan("");
        return std::stod(m[1]);
    }
    // The first reading in volts with the given unit ("Vrms", "Vpp") in a
    // read-out, in volts whatever its prefix; NaN when there is none.
    double Volts(UINT nID, const std::string& unit)
    {
        const std::string text = PageText(nID);
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("(-?[0-9]+(\\.[0-9]+)?) (m|µ)?" + unit)))
            return std::nan("");
        const double scale = m[3] == "m" ? 1e-3 : (m[3] == "µ" ? 1e-6 : 1.0);
        return std::stod(m[1]) * scale;
    }
    // Starts the test tone at a level and frequency typed into the page, and
    // waits until the analysis has seen a whole window of it.
    void PlayTone(const char* pszHz, const char* pszDbfs)
    {
        StartTone(pszHz, pszDbfs);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(PageText(IDC_M_TONE), "停止测试音");
        // A whole window (1.37 s) after the tone began, in updates of a
        // quarter second: the oldest samples analysed are then all tone.
        const int nFirst = Page().UpdateCount();
        ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() >= nFirst + 7; }, std::chrono::seconds(20)));
    }
};

// A tone whose harmonics all lie above half the rate has no THD to read:
// the page says so rather than "0.0000 %（-∞ dB）".
TEST_F(MeasurePageTest, AToneWithNoHarmonicInBandSaysSo)
{
    OpenPage();
    PlayTone("12345.6", "-6");
    EXPECT_EQ(PageText(IDC_M_THD), "THD：无带内谐波");
    EXPECT_NE(PageText(IDC_M_FREQUENCY).find("12345.6"), std::string::npos) << PageText(IDC_M_FREQUENCY);
}

// An output that runs dry for 2.6 ms now and then: the windows it breaks
// into give no figures (they read SNR 13 dB and a fundamental 0.25 Hz off),
// and once the loop is whole again the figures come back.
TEST_F(MeasurePageTest, AWindowWithAGapGivesNoFiguresUntilTheLoopIsWholeAgain)
{
    LoopbackCard::SetCircuit(BrokenLoop());
    OpenPage();
    PlayTone("1000", "-6");
    EXPECT_EQ(PageText(IDC_M_THD), "THD：—");
    EXPECT_NE(PageText(IDC_M_STATUS).find("间断"), std::string::npos) << PageText(IDC_M_STATUS);
    LoopbackCard::SetCircuit(LoopbackCircuit{});
    const int nFirst = Page().UpdateCount();
    ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() >= nFirst + 8; }, std::chrono::seconds(20)));
    EXPECT_EQ(PageText(IDC_M_STATUS).find("间断"), std::string::npos) << PageText(IDC_M_STATUS);
    EXPECT_NEAR(Number(IDC_M_SNR, "SNR："), 87.3, 1.5) << PageText(IDC_M_SNR);
}

// A tone that begins inside the analysis window, after silence, is a start
// and not a break: the page says it is measuring, never that the input broke,
// and reads once the window is all tone.
TEST_F(MeasurePageTest, AToneThatBeginsInTheWindowIsNoBreak)
{
    OpenPage();
    const int nSilent = Page().UpdateCount();
    ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() >= nSilent + 2; }, std::chrono::seconds(20)));
    StartTone("1000", "-6");
    const int nFirst = Page().UpdateCount();
    bool bSawStart = false;
    for (int n = 1; n <= 8; ++n) {
        ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() >= nFirst + n; }, std::chrono::seconds(20)));
        const std::string status = PageText(IDC_M_STATUS);
        EXPECT_EQ(status.find("间断"), std::string::npos) << status;
        if (status.find("刚开始") != std::string::npos) {
            bSawStart = true;
            EXPECT_EQ(PageText(IDC_M_THD), "THD：—");
        }
    }
    EXPECT_TRUE(bSawStart);
    EXPECT_NE(PageText(IDC_M_STATUS).find("基波"), std::string::npos) << PageText(IDC_M_STATUS);
    EXPECT_LT(Number(IDC_M_THDN, "（"), -80) << PageText(IDC_M_THDN);
}

TEST_F(MeasurePageTest, ReadsTheFrequencyLevelAndDistortionOfAKnownCircuit)
{
    // A sine of amplitude A = 0.5 (-6.02 dBFS) through y = x + a2 x^2 + a3 x^3:
    // H2 = a2 A^2 / 2, H3 = a3 A^3 / 4, fundamental A + 3 a3 A^3 / 4.
    const double A = std::pow(10.0, -6.0206 / 20.0);
    const double a2 = 0.02;
    const double a3 = 0.008;
    const double fund = A + 3.0 * a3 * A * A * A / 4.0;
    const double h2Db = 20.0 * std::log10(a2 * A * A / 2.0 / fund);
    const double h3Db = 20.0 * std::log10(a3 * A * A * A / 4.0 / fund);
    const double noise = 1e-4; // rms, fraction of full scale
    const double snrDb = 20.0 * std::log10(fund / std::sqrt(2.0) / noise);
    LoopbackCircuit circuit;
    circuit.a2 = a2;
    circuit.a3 = a3;
    circuit.noiseRms = noise;
    LoopbackCard::SetCircuit(circuit);

    OpenPage();
    PlayTone("997", "-6.0206");

    EXPECT_EQ(PageText(IDC_M_FREQUENCY), "997.00 Hz");
    EXPECT_NEAR(Number(IDC_M_HARMONICS, "H2"), h2Db, 0.1);
    EXPECT_NEAR(Number(IDC_M_HARMONICS, "H3"), h3Db, 0.1);
    // The circuit makes no fourth harmonic: it reads as below what the noise
    // lets one see, not as a number from the noise.
    EXPECT_NE(PageText(IDC_M_HARMONICS).find("H4 <"), std::string::npos) << PageText(IDC_M_HARMONICS);
    const double thdDb = 10.0 * std::log10(std::pow(10.0, h2Db / 10.0) + std::pow(10.0, h3Db / 10.0));
    EXPECT_NEAR(Number(IDC_M_THD, "%（"), thdDb, 0.1);
    EXPECT_NEAR(Number(IDC_M_SNR, "SNR："), snrDb, 1.0);
    // Noise and distortion together.
    const double sinadDb = -10.0 * std::log10(std::pow(10.0, thdDb / 10.0) + std::pow(10.0, -snrDb / 10.0));
    EXPECT_NEAR(Number(IDC_M_SNR, "SINAD："), sinadDb, 1.0);
    // The circuit's noise is white over the whole 24 kHz: A-weighted from
    // 20 Hz to 20 kHz it is the weighting's mean over that band times the
    // band's share, summed here in steps of 1 Hz.
    double dWeighted = 0;
    for (double f = 20.5; f < 20000.0; f += 1.0)
        dWeighted += NoiseWeighting::PowerGain(NoiseWeighting::Curve::A, f);
    const double snrADb = snrDb - 10.0 * std::log10(dWeighted / 24000.0);
    EXPECT_NEAR(Number(IDC_M_SNR, "SNR (A)："), snrADb, 1.0) << PageText(IDC_M_SNR);
    // The level of the left channel: the fundamental's, with the harmonics
    // and the DC of x^2 (a2 A^2 / 2) beside it.
    const double rms = std::sqrt(fund * fund / 2 + std::pow(a2 * A * A / 2, 2) * 1.5 +
                                 std::pow(a3 * A * A * A / 4, 2) / 2 + noise * noise);
    EXPECT_NEAR(Number(IDC_M_LEVEL_LEFT, "RMS"), 20.0 * std::log10(rms * std::sqrt(2.0)), 0.05);
    EXPECT_NE(PageText(IDC_M_STATUS).find("基波"), std::string::npos) << PageText(IDC_M_STATUS);
    EXPECT_NE(PageText(IDC_M_STATUS).find("输入未校准"), std::string::npos);

    // Screen readers read each read-out under its own name, whatever it shows.
    auto* pFreq = dynamic_cast<CHostedControl*>(Page().GetDlgItem(IDC_M_FREQUENCY));
    ASSERT_NE(pFreq, nullptr);
    EXPECT_EQ(std::string(pFreq->GetAccessibleName()), "频率");
    EXPECT_EQ(std::string(AccessibleName(Page().GetDlgItem(IDC_M_TONE_LEVEL))), "测试音电平 (dBFS)");

    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());
    EXPECT_EQ(PageText(IDC_M_TONE), "开始测试音");
}

TEST_F(MeasurePageTest, CalibratedInputReadsInVoltsAndTheToneLevelIsKept)
{
    // 2 Vrms at the input for a full-scale sine: -6.02 dBFS is 1.000 Vrms,
    // 2.828 Vpp.
    ASSERT_TRUE(WriteProfileDouble("calibration", "input_48000", 2.0));
    ASSERT_TRUE(WriteProfileDouble("calibration", "output_48000", 0.5));
    OpenPage();
    PlayTone("1000", "-6.0206");

    EXPECT_NEAR(Volts(IDC_M_LEVEL_LEFT, "Vrms"), 1.0, 0.001) << PageText(IDC_M_LEVEL_LEFT);
    EXPECT_NEAR(Volts(IDC_M_LEVEL_LEFT, "Vpp"), 2.828, 0.003) << PageText(IDC_M_LEVEL_LEFT);
    EXPECT_NEAR(Volts(IDC_M_STATUS, "Vrms"), 1.0, 0.001) << PageText(IDC_M_STATUS);
    // The output's factor gives the tone's level in volts: 0.5 V at 0 dBFS.
    EXPECT_NEAR(Volts(IDC_M_TONE_VOLTS, "Vrms"), 0.25, 0.0001) << PageText(IDC_M_TONE_VOLTS);
    // The waveform exported is in volts too: its peak is the tone's 1.414 V.
    const auto csv = m_dir / "waveform.csv";
    ASSERT_TRUE(Page().ExportTo(1, csv.c_str()));
    std::ifstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "time_s,left_v,right_v");
    double dPeak = 0;
    int nRows = 0;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        dPeak = std::max(dPeak, std::fabs(std::strtod(line.c_str() + comma + 1, nullptr)));
        ++nRows;
    }
    EXPECT_EQ(nRows, 2048);
    EXPECT_NEAR(dPeak, std::sqrt(2.0), 0.003);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));

    // The level typed last is the one the next run starts with; a level in
    // volts is turned into dBFS with the output's factor.
    ASSERT_TRUE(TypeText(Page().GetDlgItem(IDC_M_TONE_LEVEL), "0.125V"));
    ASSERT_TRUE(PressKey(Page().GetDlgItem(IDC_M_TONE_LEVEL), VK_RETURN));
    EXPECT_NEAR(GetProfileDouble("measure", "tone_level_dbfs", 0), 20.0 * std::log10(0.25), 1e-9);
    ASSERT_TRUE(TypeText(Page().GetDlgItem(IDC_M_TONE_LEVEL), "loud"));
    ASSERT_TRUE(PressKey(Page().GetDlgItem(IDC_M_TONE_LEVEL), VK_RETURN));
    EXPECT_NEAR(Page().m_testTone.GetLevel(), 20.0 * std::log10(0.25), 1e-9);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("测试音电平无效"), std::string::npos);
}

// A frequency or level is taken when it is typed out, with Enter or by
// leaving the field: the tone never plays what is only half typed (1, 15
// and 150 Hz on the way to 1500).
TEST_F(MeasurePageTest, TheToneTakesATypedValueOnEnterOrWhenTheFieldIsLeft)
{
    OpenPage();
    StartTone("1000", "-10");
    CWnd* pFrequency = Page().GetDlgItem(IDC_M_TONE_FREQUENCY);
    CWnd* pLevel = Page().GetDlgItem(IDC_M_TONE_LEVEL);
    for (const char* pszTyped : {"1", "15", "150", "1500"}) {
        ASSERT_TRUE(TypeText(pFrequency, pszTyped));
        EXPECT_EQ(Page().m_testTone.GetFrequency(), 1000.0) << "typing " << pszTyped;
    }
    ASSERT_TRUE(PressKey(pFrequency, VK_RETURN));
    EXPECT_EQ(Page().m_testTone.GetFrequency(), 1500.0);
    EXPECT_EQ(GetProfileDouble("measure", "tone_frequency_hz", 0), 1500.0);
    EXPECT_TRUE(Page().m_testTone.IsPlaying());

    ASSERT_TRUE(TypeText(pLevel, "-2"));
    ASSERT_TRUE(TypeText(pLevel, "-20"));
    EXPECT_EQ(Page().m_testTone.GetLevel(), -10.0);
    // Leaving the field for the next one takes the level.
    ASSERT_TRUE(PressKey(pLevel, VK_TAB));
    EXPECT_EQ(Page().m_testTone.GetLevel(), -20.0);
    EXPECT_EQ(GetProfileDouble("measure", "tone_level_dbfs", 0), -20.0);
    // Typed out but no frequency: the tone keeps the last one.
    ASSERT_TRUE(TypeText(pFrequency, "15x"));
    ASSERT_TRUE(PressKey(pFrequency, VK_RETURN));
    EXPECT_EQ(Page().m_testTone.GetFrequency(), 1500.0);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());
}

TEST_F(MeasurePageTest, ExportsWhatIsShownAndSaysWhenAFileCannotBeWritten)
{
    OpenPage();
    PlayTone("1000", "-20");

    const struct {
        int nKind;
        const char* pszName;
        std::string head;
    } cases[] = {
        {0, "spectrum.csv", "frequency_hz,power,dbfs\n"},
        {1, "waveform.csv", "time_s,left,right\n"},
        {2, "waveform.wav", std::string("RIFF")},
        {3, "views.png", std::string("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const auto& c : cases) {
        const auto path = m_dir / c.pszName;
        ASSERT_TRUE(Page().ExportTo(c.nKind, path.c_str())) << c.pszName;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(0, c.head.size()), c.head) << c.pszName;
        if (c.nKind == 2) { // header and the analysis' window of stereo frames
            ASSERT_EQ(bytes.size(), 44u + static_cast<size_t>(CMeasurePage::kWindow) * 4u);
            // The tone all through it: its first and its last 2048 frames
            // carry -20 dBFS (peak 0.1 of full scale, 3277).
            for (const size_t nStart : {size_t{0}, static_cast<size_t>(CMeasurePage::kWindow) - 2048}) {
                int nPeak = 0;
                for (size_t f = nStart; f < nStart + 2048; ++f) {
                    const size_t i = 44 + f * 4;
                    nPeak = std::max(nPeak, std::abs(static_cast<int16_t>((bytes[i] & 0xFF) | (bytes[i + 1] << 8))));
                }
                EXPECT_NEAR(nPeak, 3277, 40) << "frames from " << nStart;
            }
        }
    }
    EXPECT_TRUE(BoxTexts().empty());

    EXPECT_FALSE(Page().ExportTo(1, (m_dir / "no-such-folder" / "w.csv").c_str()));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("无法写入文件"), std::string::npos);
    // A pipe in the file's place is refused at once rather than opened, which
    // would wait for a reader that never comes; so is a folder.
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Page().ExportTo(1, (m_dir / "pipe").c_str()));
    EXPECT_FALSE(Page().ExportTo(3, (m_dir / "pipe").c_str()));
    EXPECT_FALSE(Page().ExportTo(2, m_dir.c_str()));
    EXPECT_EQ(BoxTexts().size(), 4u);
    EXPECT_TRUE(std::filesystem::is_fifo(m_dir / "pipe"));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

TEST_F(MeasurePageTest, SilenceReadsNoSignalNotANumber)
{
    OpenPage();
    // Past the first analysis of what capture brings: silence.
    ASSERT_TRUE(WaitFor([&] { return PageText(IDC_M_STATUS).find("测量底限") != std::string::npos; },
                        std::chrono::seconds(20)));
    EXPECT_EQ(PageText(IDC_M_FREQUENCY), "—");
    EXPECT_EQ(PageText(IDC_M_THD), "THD：—");
    EXPECT_EQ(PageText(IDC_M_STATUS).rfind("无信号", 0), 0u) << PageText(IDC_M_STATUS);
}

} // namespace
