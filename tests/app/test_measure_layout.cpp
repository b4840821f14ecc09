// SPDX-License-Identifier: GPL-3.0-or-later
// The "测量" tab and its calibration dialog laid out with the fonts this
// machine really has: every static text's box holds what it needs for the
// texts it really shows (measured with its own font, wrapped at its width),
// the longest read-outs included, and every control lies inside the tab's
// frame.
#include "tests/app/MeasureFixture.h"

#include "app/common/CalibrationStore.h"
#include "app/measure/CalibrateDlg.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CStaticText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

class MeasureLayoutTest : public MeasureTest {
  protected:
    // The room a static text's label needs for its text: its own font,
    // wrapped at the label's width as the label wraps it.
    static void ExpectTextFits(CWnd* pText, const std::string& what)
    {
        auto* pLabel = qobject_cast<QLabel*>(static_cast<CStaticText*>(pText)->GetControlWidget());
        ASSERT_NE(pLabel, nullptr) << what;
        const QString text = pLabel->text();
        const QRect box = pLabel->contentsRect();
        const QRect need =
            QFontMetrics(pLabel->font())
                .boundingRect(QRect(0, 0, box.width(), 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        EXPECT_LE(need.width(), box.width()) << what << ": '" << text.toStdString() << "'";
        EXPECT_LE(need.height(), box.height()) << what << ": '" << text.toStdString() << "' needs " << need.width()
                                               << "x" << need.height() << " in " << box.width() << "x" << box.height();
    }
    // Every static text of a dialog as it shows now.
    static void ExpectAllTextsFit(CWnd* pDlg, const std::string& what)
    {
        int nTexts = 0;
        for (CWnd* p = pDlg->GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
            if (dynamic_cast<CStaticText*>(p) == nullptr)
                continue;
            ++nTexts;
            ExpectTextFits(p, what + ", control " + std::to_string(p->GetDlgCtrlID()));
        }
        EXPECT_GE(nTexts, 4) << what;
    }
};

TEST_F(MeasureLayoutTest, EveryControlOfTheTabLiesInsideItsFrame)
{
    OpenPage();
    RECT rcTab;
    m_pDlg->m_tab.GetWindowRect(&rcTab);
    int nControls = 0;
    for (CWnd* p = Page().GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
        ++nControls;
        RECT rc;
        p->GetWindowRect(&rc);
        CString text;
        p->GetWindowText(text);
        // The tab control draws its frame on its edge: inside it by a pixel
        // or two.
        EXPECT_TRUE(rc.left > rcTab.left && rc.top > rcTab.top && rc.right < rcTab.right - 1 &&
                    rc.bottom < rcTab.bottom - 1)
            << "control " << p->GetDlgCtrlID() << " '" << text.GetString() << "' at " << rc.left << "," << rc.top << "-"
            << rc.right << "," << rc.bottom << " in the tab " << rcTab.left << "," << rcTab.top << "-" << rcTab.right
            << "," << rcTab.bottom;
    }
    EXPECT_GT(nControls, 20);
}

// The row of buttons is full: each still shows its whole name, with the
// room the style's own frame and margins take, and none covers another.
TEST_F(MeasureLayoutTest, EveryButtonOfTheTabShowsItsWholeName)
{
    OpenPage();
    std::vector<QRect> boxes;
    int nButtons = 0;
    for (CWnd* p = Page().GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
        auto* pControl = dynamic_cast<CHostedControl*>(p);
        auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->GetControlWidget()) : nullptr;
        if (pButton == nullptr || pButton->text().isEmpty() || p->GetStyle() & BS_GROUPBOX)
            continue;
        ++nButtons;
        // The style's own minimum width (80 pixels in some) is no need of
        // the text's: the text and the style's margin and frame are.
        const QStyle* pStyle = pButton->style();
        const int need = pButton->fontMetrics().horizontalAdvance(pButton->text()) +
                         2 * (pStyle->pixelMetric(QStyle::PM_ButtonMargin, nullptr, pButton) +
                              pStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pButton));
        EXPECT_LE(need, pButton->width()) << "'" << pButton->text().toStdString() << "'";
        RECT rc;
        p->GetWindowRect(&rc);
        const QRect box(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
        for (const QRect& other : boxes)
            EXPECT_FALSE(box.intersects(other)) << "'" << pButton->text().toStdString() << "'";
        boxes.push_back(box);
    }
    EXPECT_GE(nButtons, 10);
}

// The longest texts each read-out shows, in the formats the page writes
// them: the widest numbers of each field, the units with a prefix, and the
// notices that follow.
TEST_F(MeasureLayoutTest, TheLongestReadoutsFitTheirBoxes)
{
    OpenPage();
    const struct {
        UINT nID;
        const char* pszText;
    } longest[] = {
        {IDC_M_FREQUENCY, "23999.99 Hz"},
        {IDC_M_LEVEL_LEFT, "RMS -100.00 dBFS　峰值 -100.00 dBFS　直流 -100.00 dBFS　999.99 mVrms　999.99 mVpp　直流 "
                           "-999.9 µV　过载"},
        {IDC_M_LEVEL_RIGHT,
         "RMS -100.00 dBFS　峰值 -100.00 dBFS　直流 -∞ dBFS　999.999 Vrms　999.999 Vpp　直流 -999.99 "
         "mV　过载"},
        {IDC_M_THD, "THD：100.0000 %（-100.00 dB）"},
        {IDC_M_THDN, "THD+N：100.0000 %（-100.00 dB）"},
        {IDC_M_SNR, "SNR：100.00 dB　SINAD：100.00 dB"},
        {IDC_M_SNR, "SNR：100.0　SNR (A)：100.0　SINAD：100.0 dB"},
        {IDC_M_HARMONICS, "谐波 (dB)：H2 -100.0　H3 -100.0　H4 -100.0　H5 -100.0　H6 -100.0　H7 -100.0　H8 <-125　H9 "
                          "<-125　"},
        {IDC_M_STATUS, "基波 -100.00 dBFS（999.99 mVrms），录音，192000 Hz\n测量底限：-150.00 dBFS（999.9 µVrms）"},
        {IDC_M_STATUS, "过载：样本达到满刻度，读数不可信（播放，192000 Hz）\n测量底限：-150.00 dBFS　输入未校准"},
        {IDC_M_TONE_VOLTS, "＝ 999.99 mVrms（可输入伏特，如 0.5V）"},
    };
    for (const auto& c : longest) {
        Page().SetDlgItemText(c.nID, c.pszText);
        ExpectTextFits(Page().GetDlgItem(static_cast<int>(c.nID)), "read-out " + std::to_string(c.nID));
    }
    ExpectAllTextsFit(&Page(), "the tab");
}

// What the user saw: a tone of 0.1 V at a calibrated input, its DC in µV and
// its Vpp in mV, and the noise floor in volts below the fundamental.
TEST_F(MeasureLayoutTest, TheReadoutsOfACalibratedToneShowWhole)
{
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 0.2));
    ASSERT_TRUE(CalibrationStore::WriteOutput(48000, 0.2));
    OpenPage();
    StartTone("1000", "-6.0206");
    ASSERT_TRUE(
        WaitFor([&] { return PageText(IDC_M_STATUS).find("基波") != std::string::npos; }, std::chrono::seconds(20)));
    EXPECT_NE(PageText(IDC_M_LEVEL_LEFT).find("mVpp　直流"), std::string::npos) << PageText(IDC_M_LEVEL_LEFT);
    EXPECT_NE(PageText(IDC_M_STATUS).find("测量底限"), std::string::npos) << PageText(IDC_M_STATUS);
    ExpectAllTextsFit(&Page(), "the tab with a calibrated tone");
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

TEST_F(MeasureLayoutTest, TheCalibrationDialogsSentencesShowWhole)
{
    OpenPage();
    StartTone("1000", "-6.0206");
    ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() > 0 && std::isfinite(Page().LastLevels(0).rmsDbfs); },
                        std::chrono::seconds(20)));
    // The longest the level and rates make them: -100.00 dBFS at 192000 Hz.
    Page().m_testTone.SetLevel(-100.0);
    Page().m_testTone.SetFrequency(23999.0);
    CCalibrateDlg dlg(&Page());
    bool bChecked = false;
    PostUntilDone([&] {
        if (dlg.GetSafeHwnd() == nullptr)
            return false;
        ExpectAllTextsFit(&dlg, "the calibration dialog");
        CString text;
        dlg.GetDlgItemText(IDC_CAL_OUTPUT_NOW, text);
        EXPECT_NE(std::string(text.GetString()).find("输出端电压"), std::string::npos) << text.GetString();
        for (const char* psz : {"输入现在：-100.00 dBFS（录音 192000 Hz）。接上信号，填入万用表测得的电压：",
                                "输入现在没有信号（录音 192000 Hz）。先接上信号再校准输入。"}) {
            dlg.SetDlgItemText(IDC_CAL_INPUT_NOW, psz);
            ExpectTextFits(dlg.GetDlgItem(IDC_CAL_INPUT_NOW), "input sentence");
        }
        dlg.SetDlgItemText(IDC_CAL_OUTPUT_NOW,
                           "测试音：-100.0 dBFS，23999 Hz（播放 192000 Hz）。播放测试音，填入输出端电压：");
        ExpectTextFits(dlg.GetDlgItem(IDC_CAL_OUTPUT_NOW), "output sentence");
        bChecked = true;
        Click(dlg.GetDlgItem(IDCANCEL));
        return true;
    });
    dlg.DoModal();
    EXPECT_TRUE(bChecked);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

} // namespace

// A loop that breaks now and then: the notice that takes the figures' place
// shows whole in the status box, calibrated or not.
TEST_F(MeasureLayoutTest, TheNoticeOfABrokenWindowShowsWhole)
{
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 0.2));
    LoopbackCard::SetCircuit(BrokenLoop());
    OpenPage();
    StartTone("1000", "-6");
    ASSERT_TRUE(
        WaitFor([&] { return PageText(IDC_M_STATUS).find("间断") != std::string::npos; }, std::chrono::seconds(20)));
    ExpectAllTextsFit(&Page(), "the tab with a broken loop");
    LoopbackCard::SetCircuit(LoopbackCircuit{});
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}
