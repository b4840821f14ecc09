// SPDX-License-Identifier: GPL-3.0-or-later
// Where the measurement page's tool windows open and how small they go: on
// the desktop's work area even when the main dialog sits at its corner
// (centred over it they began off the screen, at x = -4, -59 and -40), and,
// their frame dragged as small as it goes, every control still inside the
// window.
#include "tests/app/MeasureFixture.h"

#include "app/instruments/GeneratorWnd.h"
#include "app/instruments/ImdWnd.h"
#include "app/instruments/ImpedanceWnd.h"
#include "app/instruments/LogWnd.h"
#include "app/instruments/ResponseWnd.h"
#include "app/instruments/ScopeWnd.h"
#include "app/instruments/SpectrumWnd.h"
#include "app/instruments/ThdSweepWnd.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/SystemParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace UiDriver;

struct ToolCase {
    const char* pszName;
    UINT nButton; // the page's button that opens it
    std::function<CWnd*(CMeasurePage&)> window;
};

const ToolCase kTools[] = {
    {"频谱", IDC_M_SPECTRUM, [](CMeasurePage& p) -> CWnd* { return p.SpectrumWindow(); }},
    {"示波器", IDC_M_SCOPE, [](CMeasurePage& p) -> CWnd* { return p.ScopeWindow(); }},
    {"频率响应", IDC_M_RESPONSE, [](CMeasurePage& p) -> CWnd* { return p.ResponseWindow(); }},
    {"记录", IDC_M_LOG, [](CMeasurePage& p) -> CWnd* { return p.LogWindow(); }},
    {"互调", IDC_M_IMD, [](CMeasurePage& p) -> CWnd* { return p.ImdWindow(); }},
    {"失真扫描", IDC_M_SWEEP, [](CMeasurePage& p) -> CWnd* { return p.SweepWindow(); }},
    {"信号发生器", IDC_M_GENERATOR, [](CMeasurePage& p) -> CWnd* { return p.GeneratorWindow(); }},
    {"阻抗", IDC_M_IMPEDANCE, [](CMeasurePage& p) -> CWnd* { return p.ImpedanceWindow(); }},
};

class ToolWindowsTest : public MeasureTest {
  protected:
    // Opens the tool as its button on the page does.
    CWnd* OpenTool(const ToolCase& c)
    {
        if (!Click(Page().GetDlgItem(static_cast<int>(c.nButton))))
            return nullptr;
        return c.window(Page());
    }
    static RECT WorkArea()
    {
        RECT rc{};
        EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &rc, 0));
        return rc;
    }
    // Every control's rectangle lies inside the window's client area.
    static void ExpectControlsInside(CWnd* pWnd, const std::string& what)
    {
        RECT rcClient;
        pWnd->GetClientRect(&rcClient);
        int nControls = 0;
        for (CWnd* p = pWnd->GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
            if (dynamic_cast<CHostedControl*>(p) == nullptr)
                continue;
            ++nControls;
            RECT rc;
            p->GetWindowRect(&rc);
            pWnd->ScreenToClient(&rc);
            CString text;
            p->GetWindowText(text);
            EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= rcClient.right && rc.bottom <= rcClient.bottom)
                << what << ": control " << p->GetDlgCtrlID() << " '" << text.GetString() << "' at " << rc.left << ","
                << rc.top << "-" << rc.right << "," << rc.bottom << " in " << rcClient.right << "x" << rcClient.bottom;
        }
        EXPECT_GT(nControls, 5) << what;
    }
};

TEST_F(ToolWindowsTest, OpenWithinTheWorkAreaFromTheMainDialogAtItsCorner)
{
    const RECT area = WorkArea();
    OpenPage();
    RECT rcMain;
    m_pDlg->GetWindowRect(&rcMain);
    m_pDlg->MoveWindow(area.left, area.top, rcMain.right - rcMain.left, rcMain.bottom - rcMain.top, TRUE);
    for (const ToolCase& c : kTools) {
        CWnd* pWnd = OpenTool(c);
        ASSERT_NE(pWnd, nullptr) << c.pszName;
        RECT rc;
        pWnd->GetWindowRect(&rc);
        const QWidget* pHost = pWnd->GetHostWidget();
        ASSERT_NE(pHost, nullptr);
        EXPECT_GE(rc.left, area.left) << c.pszName;
        EXPECT_GE(rc.top, area.top) << c.pszName;
        // Inside on the right and at the bottom too, unless its controls
        // need more than the area has (the test's virtual screen is 800 by
        // 600): then it keeps its top left corner in the area.
        if (pHost->minimumWidth() <= area.right - area.left)
            EXPECT_LE(rc.right, area.right) << c.pszName;
        else
            EXPECT_EQ(rc.left, area.left) << c.pszName;
        if (pHost->minimumHeight() <= area.bottom - area.top)
            EXPECT_LE(rc.bottom, area.bottom) << c.pszName;
        else
            EXPECT_EQ(rc.top, area.top) << c.pszName;
        // What shows on the desktop is where the window says it is.
        EXPECT_EQ(pHost->x(), rc.left) << c.pszName;
        EXPECT_EQ(pHost->y(), rc.top) << c.pszName;
        ExpectControlsInside(pWnd, c.pszName);
    }
}

// The spectrum's row was made narrower to fit a usual screen: its check
// boxes still hold their texts (Qt's own size hint: indicator, spacing and
// text in the window's font).
TEST_F(ToolWindowsTest, TheSpectrumsCheckBoxesHoldTheirTexts)
{
    OpenPage();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    CWnd* pWnd = Page().SpectrumWindow();
    ASSERT_NE(pWnd, nullptr);
    int nChecks = 0;
    for (UINT nID : {IDC_S_PEAK_HOLD, IDC_S_LOG_AXIS, IDC_S_WATERFALL}) {
        auto* pCheck = qobject_cast<QCheckBox*>(
            static_cast<CHostedControl*>(pWnd->GetDlgItem(static_cast<int>(nID)))->GetControlWidget());
        ASSERT_NE(pCheck, nullptr) << nID;
        ++nChecks;
        EXPECT_LE(pCheck->sizeHint().width(), pCheck->width()) << pCheck->text().toStdString();
    }
    EXPECT_EQ(nChecks, 3);
}

// Every drop-down list of the tool windows shows each of its choices whole
// ("Blackman-Harr" was cut).
TEST_F(ToolWindowsTest, TheListsShowTheirChoicesWhole)
{
    OpenPage();
    int nLists = 0;
    for (const ToolCase& t : kTools) {
        CWnd* pWnd = OpenTool(t);
        ASSERT_NE(pWnd, nullptr) << t.pszName;
        for (CWnd* p = pWnd->GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
            auto* pHosted = dynamic_cast<CHostedControl*>(p);
            auto* pCombo = pHosted != nullptr ? qobject_cast<QComboBox*>(pHosted->GetControlWidget()) : nullptr;
            if (pCombo == nullptr)
                continue;
            ++nLists;
            int nWidest = 0;
            for (int i = 0; i < pCombo->count(); ++i)
                nWidest = std::max(nWidest, pCombo->fontMetrics().horizontalAdvance(pCombo->itemText(i)));
            // The arrow and the frame take about a line's height.
            EXPECT_LE(nWidest + pCombo->fontMetrics().height() + 8, pCombo->width())
                << t.pszName << ": list " << p->GetDlgCtrlID() << " '" << pCombo->currentText().toStdString() << "'";
        }
    }
    EXPECT_GE(nLists, 8);
}

TEST_F(ToolWindowsTest, MadeAsSmallAsTheFrameGoesEveryControlStaysInside)
{
    OpenPage();
    for (const ToolCase& c : kTools) {
        CWnd* pWnd = OpenTool(c);
        ASSERT_NE(pWnd, nullptr) << c.pszName;
        QWidget* pHost = pWnd->GetHostWidget();
        ASSERT_NE(pHost, nullptr);
        // As the window manager does when the frame is dragged in: the
        // widget gets no smaller than its minimum, and the window follows.
        pHost->resize(60, 40);
        PumpMessagesFor(std::chrono::milliseconds(20));
        RECT rc;
        pWnd->GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, pHost->width()) << c.pszName;
        EXPECT_EQ(rc.bottom - rc.top, pHost->height()) << c.pszName;
        EXPECT_GT(pHost->width(), 300) << c.pszName;
        ExpectControlsInside(pWnd, std::string(c.pszName) + " made small");
        pWnd->SendMessage(WM_CLOSE, 0, 0);
    }
    // A size kept from an earlier run that is smaller than the controls
    // need opens at the size they need.
    const int nMinW = [&] {
        Click(Page().GetDlgItem(IDC_M_SCOPE));
        RECT rc;
        Page().ScopeWindow()->GetWindowRect(&rc);
        Page().ScopeWindow()->SendMessage(WM_CLOSE, 0, 0);
        return static_cast<int>(rc.right - rc.left);
    }();
    ASSERT_TRUE(WriteProfileInt("scope", "width", 300));
    ASSERT_TRUE(WriteProfileInt("scope", "height", 200));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SCOPE)));
    RECT rc;
    Page().ScopeWindow()->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, nMinW);
    ExpectControlsInside(Page().ScopeWindow(), "scope from a small saved size");
}

} // namespace
