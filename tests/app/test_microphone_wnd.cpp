// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement microphone in the windows on the loopback card: its file's
// deviation comes off the spectrum, the octave bands and the frequency
// response, a bad file is refused keeping the calibration applied, the
// dialog loads and clears through the file chooser, and a calibrator's tone
// taken as 94 dB reads 94.0 dB SPL.
#include "tests/app/OctaveWndFixture.h"

#include "analysis/MicCalibrationFile.h"
#include "app/common/MicrophoneStore.h"
#include "app/instruments/MicrophoneDlg.h"
#include "app/instruments/ResponseWnd.h"
#include "platform/wnd/CFileDialog.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

// +6 dB at 1 kHz, falling linearly over log frequency to 0 dB a decade off.
const char kPeakAt1k[] = "* a microphone of the test's own\nFreq(Hz) dB\n100 0\n1000 6.0\n10000 0\n";

class MicrophoneWndTest : public OctaveWndTest {
  protected:
    // The level the spectrum's peak marker prints, once a new picture is in.
    static bool ReadPeakAfter(CSpectrumWnd& wnd, double& rDb)
    {
        const int n = wnd.Redraws();
        if (!WaitFor([&] { return wnd.Redraws() > n + 5; }, std::chrono::seconds(10)))
            return false;
        const std::string text = wnd.m_view.PeakText().GetString();
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("峰值 ([0-9.]+) Hz  (-?[0-9.]+) dBFS")))
            return false;
        rDb = std::stod(m[2]);
        return true;
    }
    // The spectrum's peak and the tone's 1/3-octave band, dBFS.
    void ReadTone(CSpectrumWnd& wnd, double dHz, double& rPeakDb, double& rBandDb)
    {
        Choose(wnd.m_cbBands, 0);
        PumpMessagesFor(std::chrono::milliseconds(400));
        ASSERT_TRUE(ReadPeakAfter(wnd, rPeakDb));
        Choose(wnd.m_cbBands, 2);
        MeasureAgain(wnd, std::chrono::seconds(10));
        rBandDb = wnd.Octave().Meter().BandDb()[BandOf(wnd.Octave().Meter(), dHz)];
    }
};

TEST_F(MicrophoneWndTest, TheFilesDeviationComesOffTheSpectrumAndTheBands)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    Choose(pWnd->m_cbLeq, 0);
    const std::string path = WriteFile("mic.txt", kPeakAt1k);
    // At a band's centre, the deviation there: 6 dB at 1 kHz, half of it
    // half a decade up.
    const struct {
        double dHz;
        double dDeviationDb;
    } cases[] = {{1000, 6}, {OctaveBands::MidHz(OctaveBands::Fraction::Third, 5), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dHz);
        StartTone(Text(c.dHz).c_str(), "-20");
        double dPeak = 0, dBand = 0;
        ReadTone(*pWnd, c.dHz, dPeak, dBand);
        ASSERT_TRUE(pWnd->Octave().LoadMicrophone(path));
        double dPeakMic = 0, dBandMic = 0;
        ReadTone(*pWnd, c.dHz, dPeakMic, dBandMic);
        EXPECT_NEAR(dPeakMic, dPeak - c.dDeviationDb, 0.05);
        EXPECT_NEAR(dBandMic, dBand - c.dDeviationDb, 0.05);
        EXPECT_NEAR(dBand, -20, 0.1);
        EXPECT_NE(pWnd->Octave().m_view.SummaryText().Str().find("已应用麦克风校准"), std::string::npos);
        pWnd->Octave().ClearMicrophone();
        ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE))); // stops it
    }

    // Kept: the next window applies it, the file gone or not.
    ASSERT_TRUE(pWnd->Octave().LoadMicrophone(path));
    std::filesystem::remove(path);
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().SpectrumWindow() == nullptr; }));
    pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->Octave().Microphone().Points().size(), 3u);
    EXPECT_NE(pWnd->Octave().MicrophoneText().Str().find(path), std::string::npos);
    EXPECT_NEAR(pWnd->Octave().Microphone().CorrectionDb(1000), 6.0, 1e-12);
}

TEST_F(MicrophoneWndTest, ABadFileIsRefusedInABoxAndTheOneAppliedIsKept)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    const std::string good = WriteFile("good.txt", kPeakAt1k);
    ASSERT_TRUE(pWnd->Octave().LoadMicrophone(good));
    const struct {
        const char* pszName;
        const char* pszText; // null: no such file
    } bad[] = {
        {"missing.txt", nullptr},           {"empty.txt", ""},         {"word.txt", "100 0\n1000 x\n"},
        {"falling.txt", "1000 0\n500 1\n"}, {"nan.txt", "1000 nan\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.pszName);
        const std::string path = b.pszText != nullptr ? WriteFile(b.pszName, b.pszText) : m_config + "/missing.txt";
        MicCalibration none;
        std::string why;
        ASSERT_FALSE(MicCalibrationFile::Load(path, none, why));
        ClearBoxes();
        EXPECT_FALSE(pWnd->Octave().LoadMicrophone(path));
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find(why), std::string::npos) << BoxTexts()[0];
        EXPECT_EQ(pWnd->Octave().Microphone().Points().size(), 3u);
        EXPECT_NE(pWnd->Octave().MicrophoneText().Str().find(good), std::string::npos);
        EXPECT_EQ(MicrophoneStore::Read().path, good);
        EXPECT_EQ(MicrophoneStore::Read().calibration.Points().size(), 3u);
    }
}

TEST_F(MicrophoneWndTest, TheDialogLoadsThroughTheFileChooserAndClears)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    const std::string path = WriteFile("chosen.txt", kPeakAt1k);
    const FileDialogHook old = SetFileDialogHook([&](const CFileDialog::Request& r) -> std::optional<std::string> {
        EXPECT_TRUE(r.bOpen);
        return path;
    });
    // A calibrator's tone for "94 dB".
    StartTone("1000", "-30");
    ASSERT_TRUE(WaitFor([&] { return pWnd->Redraws() > 10; }, std::chrono::seconds(10)));
    PumpMessagesFor(std::chrono::milliseconds(400));
    CMicrophoneDlg dlg(pWnd);
    std::string shown, cleared, spl;
    PostUntilDone([&] {
        if (dlg.GetSafeHwnd() == nullptr)
            return false;
        CString text;
        dlg.GetDlgItemText(IDC_MIC_FILE, text);
        EXPECT_EQ(text.Str(), "未应用麦克风校准");
        Click(dlg.GetDlgItem(IDC_MIC_LOAD));
        dlg.GetDlgItemText(IDC_MIC_FILE, text);
        shown = text.Str();
        EXPECT_FALSE(pWnd->Octave().Microphone().Empty());
        Click(dlg.GetDlgItem(IDC_MIC_CLEAR));
        dlg.GetDlgItemText(IDC_MIC_FILE, text);
        cleared = text.Str();
        dlg.GetDlgItemText(IDC_MIC_SPL, text);
        EXPECT_NE(text.Str().find("未校准"), std::string::npos) << text.Str();
        Click(dlg.GetDlgItem(IDC_MIC_SPL_94));
        dlg.GetDlgItemText(IDC_MIC_SPL, text);
        spl = text.Str();
        Click(dlg.GetDlgItem(IDCANCEL));
        return true;
    });
    dlg.DoModal();
    SetFileDialogHook(old);
    EXPECT_NE(shown.find(path), std::string::npos) << shown;
    EXPECT_EQ(cleared, "未应用麦克风校准");
    EXPECT_TRUE(pWnd->Octave().Microphone().Empty());
    EXPECT_TRUE(MicrophoneStore::Read().calibration.Empty());
    // -30 dBFS taken as 94 dB SPL: 0 dBFS is 124 dB SPL.
    EXPECT_NE(spl.find("0 dBFS = 124.0 dB SPL"), std::string::npos) << spl;
    EXPECT_NEAR(MicrophoneStore::ReadSpl(48000).OffsetDb(), 124.0, 0.1);
}

TEST_F(MicrophoneWndTest, ACalibratorsToneTakenAs94dBReads94dBSpl)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    Choose(pWnd->m_cbBands, 2);
    Choose(pWnd->m_cbLeq, 0);
    // Without a microphone's file, and with one reading 6 dB high at the
    // calibrator's 1 kHz: either way the calibrator reads what it is.
    for (bool bMic : {false, true}) {
        SCOPED_TRACE(bMic);
        if (bMic) {
            ASSERT_TRUE(pWnd->Octave().LoadMicrophone(WriteFile("mic.txt", kPeakAt1k)));
        }
        StartTone("1000", "-26.5");
        MeasureAgain(*pWnd, std::chrono::seconds(10));
        ClearBoxes();
        ASSERT_TRUE(pWnd->Octave().CalibrateSpl(94.0)) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
        MeasureAgain(*pWnd, std::chrono::seconds(10));
        const OctaveMeter& meter = pWnd->Octave().Meter();
        EXPECT_STREQ(meter.Unit(), "dB SPL");
        // The scale's top, 0 dBFS, in dB SPL: the bars stand where they read.
        EXPECT_NEAR(pWnd->Octave().m_view.TopDb(), pWnd->Octave().Spl().OffsetDb(), 1e-9);
        EXPECT_NEAR(meter.BandDb()[BandOf(meter, 1000)], 94.0, 0.05);
        EXPECT_NEAR(meter.OverallDb(), 94.0, 0.05);
        EXPECT_TRUE(MicrophoneStore::ReadSpl(48000).Calibrated());
        EXPECT_NEAR(MicrophoneStore::ReadSpl(48000).OffsetDb(), pWnd->Octave().Spl().OffsetDb(), 1e-9);
        ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE))); // stops it
    }

    // Another tone is no calibrator's: refused, the calibration kept.
    const double dOffset = pWnd->Octave().Spl().OffsetDb();
    StartTone("500", "-26.5");
    PumpMessagesFor(std::chrono::milliseconds(600));
    ClearBoxes();
    EXPECT_FALSE(pWnd->Octave().CalibrateSpl(114.0));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("不是 1 kHz 的校准音"), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(pWnd->Octave().Spl().OffsetDb(), dOffset);
    EXPECT_EQ(MicrophoneStore::ReadSpl(48000).OffsetDb(), dOffset);
}

TEST_F(MicrophoneWndTest, TheResponseLosesTheMicrophonesDeviationAndSaysSo)
{
    OpenPage();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_RESPONSE)));
    CResponseWnd* pWnd = Page().ResponseWindow();
    ASSERT_NE(pWnd, nullptr);
    const auto waitForResult = [&](int nAfter) {
        return WaitFor([&] { return pWnd->Results() > nAfter && pWnd->GetState() == CResponseWnd::State::Idle; },
                       std::chrono::seconds(20));
    };
    const auto status = [&] {
        CString s;
        pWnd->GetDlgItemText(IDC_R_STATUS, s);
        return s.Str();
    };
    ASSERT_TRUE(waitForResult(0));
    const std::vector<ResponsePoint> plain = pWnd->Shown().points;
    EXPECT_EQ(status().find("麦克风"), std::string::npos);
    // 6 dB high and 30 degrees ahead at 1 kHz, nothing a decade off.
    ASSERT_TRUE(MicrophoneStore::Write(
        "mic.txt", MicCalibration({{100, 0, 0}, {1000, 6, 30}, {10000, 0, 0}}, true, std::nullopt)));
    const int n = pWnd->Results();
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_MEASURE)));
    ASSERT_TRUE(waitForResult(n));
    const std::vector<ResponsePoint>& points = pWnd->Shown().points;
    ASSERT_EQ(points.size(), plain.size());
    size_t nAt1k = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (std::fabs(std::log(points[i].frequencyHz / 1000)) < std::fabs(std::log(points[nAt1k].frequencyHz / 1000)))
            nAt1k = i;
    const double dShare = 1 - std::fabs(std::log10(points[nAt1k].frequencyHz / 1000));
    EXPECT_NEAR(points[nAt1k].magnitudeDb, plain[nAt1k].magnitudeDb - 6 * dShare, 0.05);
    EXPECT_NEAR(points[nAt1k].phaseDeg, plain[nAt1k].phaseDeg - 30 * dShare, 0.5);
    // At 20 Hz, below the first point, nothing.
    EXPECT_NEAR(points[0].magnitudeDb, plain[0].magnitudeDb, 0.05);
    EXPECT_NE(status().find("已应用麦克风校准"), std::string::npos) << status();
}

} // namespace
