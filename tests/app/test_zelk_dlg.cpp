// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog: its tab, the About entry of its system menu and the About
// box, and closing it while the tone plays and the input is recorded.
#include "tests/app/MainDialogFixture.h"

#include "app/measure/MeasurePage.h"
#include "app/shell/AboutDlg.h"
#include "platform/wnd/CMenu.h"

#include <fstream>
#include <iterator>

namespace {

using ZelkDlgTest = MainDialogTest;

TEST_F(ZelkDlgTest, TheControlPanelsTabFirstAndTheAboutEntryOpenTheAboutBox)
{
    // The control panel's tab is selected at the start; the measurement
    // page's tab stands beside it.
    EXPECT_EQ(m_pDlg->m_tab.GetItemCount(), 2);
    EXPECT_EQ(m_pDlg->m_tab.GetCurSel(), 0);
    EXPECT_TRUE(m_pDlg->m_pAction->IsWindowVisible());
    EXPECT_FALSE(m_pDlg->m_pMeasure->IsWindowVisible());

    // The system menu, shown as the context menu, ends with a separator and
    // the About entry.
    CMenu* pMenu = m_pDlg->GetSystemMenu(FALSE);
    ASSERT_NE(pMenu, nullptr);
    const auto& items = pMenu->Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].nFlags & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(items.back().nID, IDM_ABOUTBOX);
    EXPECT_EQ(std::string(items.back().strText), "关于 Morvel(&A)...");

    // Choosing it opens the About box modally; its OK button closes it.
    std::string caption;
    int seen = 0;
    PostUntilDone([&] {
        CWnd* pFocus = CWnd::GetFocus();
        if (pFocus == nullptr || pFocus->GetParent() == nullptr ||
            pFocus->GetParent()->GetSafeHwnd() == m_pDlg->GetSafeHwnd() ||
            dynamic_cast<CAboutDlg*>(pFocus->GetParent()) == nullptr)
            return false;
        CString s;
        pFocus->GetParent()->GetWindowText(s);
        caption = std::string(s);
        ++seen;
        UiDriver::Click(pFocus->GetParent()->GetDlgItem(IDOK));
        return true;
    });
    ASSERT_TRUE(UiDriver::OpenContextMenu(m_pDlg.get(), POINT{5, 5}));
    ASSERT_TRUE(UiDriver::ChooseContextMenuItem("关于 Morvel(&A)..."));
    ASSERT_TRUE(WaitFor([&] { return seen == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(caption, "关于 Zelk");

    // A command that differs only in the low four bits opens it too.
    seen = 0;
    PostUntilDone([&] {
        CWnd* pFocus = CWnd::GetFocus();
        if (pFocus == nullptr || pFocus->GetParent() == nullptr ||
            dynamic_cast<CAboutDlg*>(pFocus->GetParent()) == nullptr)
            return false;
        ++seen;
        UiDriver::Click(pFocus->GetParent()->GetDlgItem(IDOK));
        return true;
    });
    m_pDlg->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX | 0x3, 0);
    EXPECT_EQ(seen, 1);
    // The dialog carries on.
    EXPECT_NE(m_pDlg->GetSafeHwnd(), nullptr);
    EXPECT_NE(g_pAudioManager, nullptr);
}

TEST_F(ZelkDlgTest, ClosingWhileTheTonePlaysAndTheInputIsRecordedStopsBothAndKeepsTheRecording)
{
    // The modal dialog of the program, driven from inside its loop.
    m_pDlg.reset();
    CZelkDlg dlg;
    std::uintmax_t recordedBeforeClose = 0;
    std::chrono::steady_clock::time_point closeAsked;
    bool bToneWasOn = false;
    int step = 0;
    PostUntilDone([&] {
        if (dlg.m_pAction == nullptr || dlg.GetSafeHwnd() == nullptr)
            return false;
        CAction& panel = *dlg.m_pAction;
        if (step == 0) {
            UiDriver::Click(panel.GetDlgItem(IDC_SIMULATE));
            UiDriver::ClickToolbarButton(&dlg.m_pAudioWnd->m_toolBar, 5);
            step = 1;
            return false;
        }
        // Recording until a few buffers of the tone are in the file.
        if (ScratchSize() < 6 * AUDIO_BUFFER_BYTES)
            return false;
        bToneWasOn = g_pAudioManager->IsState(AUDIO_PLAY_TONE) && g_pAudioManager->IsState(AUDIO_RECORD_TEMP) &&
                     LoopbackCard::OpenOutputs() == 1;
        recordedBeforeClose = ScratchSize();
        closeAsked = std::chrono::steady_clock::now();
        UiDriver::RequestClose(&dlg);
        return true;
    });
    dlg.DoModal();
    const auto closing = std::chrono::steady_clock::now() - closeAsked;

    EXPECT_TRUE(bToneWasOn);
    EXPECT_LT(closing, std::chrono::seconds(1));
    EXPECT_EQ(g_pAudioManager, nullptr);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    // "temp.wav" keeps what was recorded, in whole buffers, and it is the
    // tone that came back through the card, not silence.
    const auto size = ScratchSize();
    EXPECT_GE(size, recordedBeforeClose);
    EXPECT_EQ(size % AUDIO_BUFFER_BYTES, 0u);
    std::ifstream f(m_dir / "temp.wav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int loud = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const short v = static_cast<short>((bytes[i] & 0xFF) | (bytes[i + 1] << 8));
        loud += (v > 10000 || v < -10000);
    }
    EXPECT_GT(loud, 1000);
    // Nothing arrives later for the windows that are gone.
    PumpMessagesFor(std::chrono::milliseconds(100));
}

} // namespace
