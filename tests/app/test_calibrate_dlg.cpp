// SPDX-License-Identifier: GPL-3.0-or-later
// "校准…" with the tone looped back: a reading that would make a full scale
// outside 1 mV to 1 kV is refused in the dialog's language and keeps nothing,
// a plausible one is kept; a factor beyond that range in the settings file
// reads as not calibrated, never as "inf Vpp".
#include "tests/app/MeasureFixture.h"

#include "app/common/CalibrationStore.h"
#include "app/measure/CalibrateDlg.h"
#include "platform/core/Profile.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

class CalibrateDlgTest : public MeasureTest {
  protected:
    // Plays the tone at -6.02 dBFS (0.5 of full scale) into the input, and
    // waits until the levels read it.
    void PlayHalfScale()
    {
        OpenPage();
        StartTone("1000", "-6.0206");
        ASSERT_TRUE(
            WaitFor([&] { return std::abs(Page().LastLevels(0).rmsDbfs + 6.02) < 0.05; }, std::chrono::seconds(20)));
    }
};

TEST_F(CalibrateDlgTest, AReadingGivingAnImplausibleFullScaleIsRefusedAndKeepsNothing)
{
    PlayHalfScale();
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 1.25));
    ASSERT_TRUE(CalibrationStore::WriteOutput(48000, 0.75));
    // With half of full scale on both sides, a reading of v volts is a full
    // scale of 2 v.
    const struct {
        const char* pszInput;
        const char* pszOutput;
        const char* pszSide;
    } refused[] = {
        {"1000", "", "输入"},    // 2 kV
        {"0.0004", "", "输入"},  // 0.8 mV
        {"", "600", "输出"},     // 1.2 kV
        {"", "0.0001", "输出"},  // 0.2 mV
        {"0.5", "1000", "输出"}, // a plausible input does not get kept beside it
    };
    CCalibrateDlg dlg(&Page());
    std::vector<std::string> texts;
    PostUntilDone([&] {
        if (dlg.GetSafeHwnd() == nullptr)
            return false;
        for (const auto& c : refused) {
            ClearBoxes();
            dlg.SetDlgItemText(IDC_CAL_INPUT_VOLTS, c.pszInput);
            dlg.SetDlgItemText(IDC_CAL_OUTPUT_VOLTS, c.pszOutput);
            Click(dlg.GetDlgItem(IDOK));
            const std::vector<std::string> boxes = BoxTexts();
            texts.push_back(boxes.size() == 1 ? boxes[0] : std::string("no single box"));
            EXPECT_NE(texts.back().rfind(std::string(c.pszSide) + "校准值不合理", 0), std::string::npos)
                << c.pszInput << " / " << c.pszOutput << ": " << texts.back();
            EXPECT_NE(texts.back().find("1 mV 到 1 kV"), std::string::npos) << texts.back();
            EXPECT_NE(dlg.GetSafeHwnd(), nullptr) << "the dialog stays for a better reading";
        }
        // A plausible pair is kept and ends the dialog.
        dlg.SetDlgItemText(IDC_CAL_INPUT_VOLTS, "0.5");
        dlg.SetDlgItemText(IDC_CAL_OUTPUT_VOLTS, "0.25V");
        Click(dlg.GetDlgItem(IDOK));
        return true;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(texts.size(), std::size(refused));
    const Calibration cal = CalibrationStore::Read(48000, 48000);
    EXPECT_NEAR(cal.inputVrmsAtFullScale, 1.0, 0.01);
    EXPECT_NEAR(cal.outputVrmsAtFullScale, 0.5, 1e-6);
}

TEST_F(CalibrateDlgTest, AnAbsurdFactorInTheSettingsFileReadsAsNotCalibrated)
{
    ASSERT_TRUE(WriteProfileDouble("calibration", "input_48000", 1.7e308));
    ASSERT_TRUE(WriteProfileDouble("calibration", "output_48000", 1e300));
    PlayHalfScale();
    ASSERT_TRUE(
        WaitFor([&] { return PageText(IDC_M_STATUS).find("基波") != std::string::npos; }, std::chrono::seconds(20)));
    for (UINT nID : {IDC_M_LEVEL_LEFT, IDC_M_STATUS, IDC_M_TONE_VOLTS}) {
        const std::string text = PageText(nID);
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("Vpp"), std::string::npos) << text;
    }
    EXPECT_NE(PageText(IDC_M_STATUS).find("输入未校准"), std::string::npos) << PageText(IDC_M_STATUS);
    EXPECT_EQ(PageText(IDC_M_TONE_VOLTS), "输出未校准");
}

} // namespace
