// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture of the measurement page's tests and of the windows it opens: the
// main dialog on the loopback card at real speed (the test tone's own
// stream keeps up with that), settings in a folder of the test's own, the
// page's tab chosen by keyboard, and the test tone started from the page.
#pragma once

#include "tests/app/MainDialogFixture.h"

#include "app/measure/MeasurePage.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class MeasureTest : public MainDialogTest {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/soundlab-config-XXXXXX";
        m_config = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        MainDialogTest::SetUp();
        ASSERT_NE(m_pDlg->m_pMeasure, nullptr);
        LoopbackCard::SetSpeed(1.0);
    }
    void TearDown() override
    {
        LoopbackCard::SetCircuit(LoopbackCircuit{});
        MainDialogTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_config, ec);
    }

    CMeasurePage& Page() { return *m_pDlg->m_pMeasure; }
    // What a control of the page shows.
    std::string PageText(UINT nID)
    {
        CString s;
        Page().GetDlgItemText(nID, s);
        return s.GetString();
    }
    // A loop whose output runs dry for 2.6 ms every half second.
    static LoopbackCircuit BrokenLoop()
    {
        LoopbackCircuit circuit;
        circuit.gapEveryFrames = 24000;
        circuit.gapFrames = 125;
        return circuit;
    }
    // Selects the page's tab as a user does, by keyboard.
    void OpenPage()
    {
        m_pDlg->m_tab.SetFocus();
        UiDriver::PressKey(&m_pDlg->m_tab, VK_RIGHT);
        ASSERT_EQ(m_pDlg->m_tab.GetCurSel(), 1);
        ASSERT_TRUE(Page().IsWindowVisible());
        ASSERT_FALSE(m_pDlg->m_pAction->IsWindowVisible());
    }
    // Types the test tone's frequency and level into the page and starts it.
    void StartTone(const char* pszHz, const char* pszDbfs)
    {
        Page().SetDlgItemText(IDC_M_TONE_FREQUENCY, pszHz);
        Page().SetDlgItemText(IDC_M_TONE_LEVEL, pszDbfs);
        ASSERT_TRUE(UiDriver::Click(Page().GetDlgItem(IDC_M_TONE)));
        ASSERT_TRUE(Page().m_testTone.IsPlaying());
    }

    std::string m_config;
};
