// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture of the control panel and main dialog tests: the program's
// resources registered and its main dialog made as a modeless top-level
// window, so that its initialisation (audio manager window, audio manager,
// tab, control panel) runs as in the program without a nested loop.
#pragma once

#include "tests/app/AppFixture.h"

#include "app/shell/Action.h"
#include "app/shell/ZelkDlg.h"
#include "platform/wnd/testing/UiDriver.h"
#include "res/ProgramResources.h"
#include "res/ResourceIds.h"
#include "views/AudioManagerWnd.h"

#include <functional>
#include <memory>

// Runs fn on the user-interface thread as soon as a modal loop (or the test's
// own pumping) gets to it, again and again until it returns true: what a
// test does inside a modal box it opened.
inline void PostUntilDone(std::function<bool()> fn)
{
    PostToUiThread([fn] {
        if (!fn())
            PostUntilDone(fn);
    });
}

class MainDialogTest : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterProgramResources();
        m_pDlg = std::make_unique<CZelkDlg>();
        ASSERT_TRUE(m_pDlg->Create(IDD_ZELK_DIALOG));
        ASSERT_NE(m_pDlg->m_pAction, nullptr);
        ASSERT_NE(g_pAudioManager, nullptr);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        AppTest::TearDown();
    }

    CAction& Panel() { return *m_pDlg->m_pAction; }
    CWnd* Item(UINT nID) { return Panel().GetDlgItem(static_cast<int>(nID)); }
    std::string Text(UINT nID)
    {
        CString s;
        Item(nID)->GetWindowText(s);
        return std::string(s);
    }

    std::unique_ptr<CZelkDlg> m_pDlg;
};
