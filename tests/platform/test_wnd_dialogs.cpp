// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs from templates and their controls on Qt widgets: layout in dialog
// units, notifications through a message map, data exchange and its
// validation messages, modal loops (and a message box shown above one), the
// system menu as context menu, the toolbar and the file chooser's hook.
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Icon.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CDialog.h"
#include "platform/wnd/CEdit.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CMenu.h"
#include "platform/wnd/CScrollBar.h"
#include "platform/wnd/CSliderCtrl.h"
#include "platform/wnd/CTabCtrl.h"
#include "platform/wnd/CToolBar.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/MessageLoop.h"
#include "platform/wnd/Resources.h"
#include "platform/wnd/testing/UiDriver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives dialogs and controls as a user would and checks what their owners are told and what the
// widgets show. RegisterFixture supplies the templates; DialogTest creates a fresh CFixtureDlg for
// each of its tests, whose handlers log what arrives, while message boxes are answered by a hook
// that keeps their text. The modal and file chooser tests block in DoModal, so what should happen
// meanwhile is queued beforehand with PostToUiThread and runs inside the nested loop. Templates
// and hooks are shared by the whole process, so a test that sets a hook clears it again. The last
// tests cover hosted child windows and icons.
constexpr UINT IDD_FIXTURE = 900;
constexpr UINT IDD_MODAL = 901;
constexpr int IDC_LABEL = 10;
constexpr int IDC_EDIT = 11;
constexpr int IDC_COMBO = 12;
constexpr int IDC_SCROLL = 13;
constexpr int IDC_TRACK = 14;
constexpr int IDC_BUTTON = 15;
constexpr int IDC_RADIO1 = 16;
constexpr int IDC_RADIO2 = 17;
constexpr int IDC_TAB = 18;
// System commands use the low four bits of their id internally, so an added item needs them clear;
// 0x0010 also stays below the predefined commands, which start at 0xF000.
constexpr UINT IDM_EXTRA = 0x0010;

// Registers both templates under fixed ids. It runs again for each test that needs them, so
// registering an id a second time has to work.
void RegisterFixture()
{
    DialogTemplate dlg;
    dlg.nID = IDD_FIXTURE;
    dlg.lpszCaption = "夹具";
    dlg.dwStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    dlg.dwExStyle = 0;
    dlg.x = 0;
    dlg.y = 0;
    dlg.cx = 300;
    dlg.cy = 160;
    dlg.lpszFontName = "MS Shell Dlg";
    dlg.nPointSize = 8;
    // The order matters: the label stands directly before the edit because it gives the edit its
    // accessible name, the tab order follows the list, and WS_GROUP on the first radio button
    // opens the group that the second belongs to. Positions and sizes are in dialog units.
    dlg.items = {
        {IDC_LABEL, "Static", "频率：", SS_LEFT, 0, 7, 7, 40, 9},
        {IDC_EDIT, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 5, 56, 14},
        {IDC_COMBO, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 120, 5, 62, 125},
        {IDC_SCROLL, "ScrollBar", "", SBS_HORZ, 0, 7, 30, 150, 10},
        {IDC_TRACK, "msctls_trackbar32", "", TBS_VERT | TBS_BOTH | TBS_AUTOTICKS | WS_TABSTOP, 0, 260, 8, 30, 88},
        {IDC_BUTTON, "Button", "打开", BS_PUSHBUTTON | WS_TABSTOP, 0, 7, 50, 40, 12},
        {IDC_RADIO1, "Button", "录音显示", BS_AUTORADIOBUTTON | BS_MULTILINE | WS_GROUP, 0, 60, 50, 20, 42},
        {IDC_RADIO2, "Button", "播放显示", BS_AUTORADIOBUTTON | BS_MULTILINE, 0, 90, 50, 23, 37},
        {IDC_TAB, "SysTabControl32", "", 0, 0, 7, 100, 200, 50},
    };
    RegisterDialogTemplate(dlg);

    DialogTemplate modal;
    modal.nID = IDD_MODAL;
    modal.lpszCaption = "关于";
    modal.dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    modal.dwExStyle = 0;
    modal.x = 0;
    modal.y = 0;
    modal.cx = 120;
    modal.cy = 60;
    modal.lpszFontName = "宋体";
    modal.nPointSize = 9;
    modal.items = {{IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, 7, 50, 14}};
    RegisterDialogTemplate(modal);
}

// Logs what reaches its message map; binds the combo box and exchanges the
// edit's integer with validation.
class CFixtureDlg : public CDialog {
  public:
    CFixtureDlg() : CDialog(IDD_FIXTURE) {}

    static const CMessageMap* GetThisMessageMap()
    {
        static const CMessageMapEntry entries[] = {
            MapCommand<IDC_BUTTON, &CFixtureDlg::OnButton, BN_CLICKED>(),
            MapCommand<IDC_EDIT, &CFixtureDlg::OnEditChange, EN_CHANGE>(),
            MapCommand<IDC_COMBO, &CFixtureDlg::OnComboChange, CBN_SELCHANGE>(),
            MapCommand<IDC_RADIO2, &CFixtureDlg::OnRadio2, BN_CLICKED>(),
            MapMessage<WM_HSCROLL, &CFixtureDlg::OnHScroll>(),
            MapMessage<WM_VSCROLL, &CFixtureDlg::OnVScroll>(),
            MapNotify<TCN_SELCHANGE, IDC_TAB, &CFixtureDlg::OnTabChange>(),
            MapMessage<WM_SYSCOMMAND, &CFixtureDlg::OnSysCommand>(),
        };
        // The link to CDialog's map lets messages without an entry here reach the base class
        // handlers.
        static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
        return &map;
    }
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The range check follows the DDX_Text of the same value, so a number out of range is already
    // in m_nValue when it is refused. The tests use m_combo straight after Create, which relies on
    // this exchange having run by then to bind it.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_EDIT, m_nValue);
        DDV_MinMaxInt(pDX, m_nValue, 1, 24000);
        DDX_Control(pDX, IDC_COMBO, m_combo);
    }

    void OnButton() { log.push_back("BN_CLICKED"); }
    void OnEditChange() { log.push_back("EN_CHANGE"); }
    // Reads the selection while handling the notification, so the logged index shows that the
    // change came first.
    void OnComboChange() { log.push_back("CBN_SELCHANGE " + std::to_string(m_combo.GetCurSel())); }
    void OnRadio2() { log.push_back("radio2"); }
    void OnHScroll(UINT nCode, UINT nPos, CScrollBar* pBar)
    {
        hscroll.push_back(nCode);
        hpos.push_back(nPos);
        lastBar = pBar;
    }
    void OnVScroll(UINT nCode, UINT /*nPos*/, CScrollBar* pBar)
    {
        // A trackbar is no scroll bar: it comes as null, and is read through
        // its own window.
        vscroll.push_back(nCode);
        // The -1 marks a notification that wrongly carried a scroll bar; no position the trackbar
        // test expects equals it. Otherwise the position is read during the handler, which shows
        // whether the trackbar had already moved.
        vpos.push_back(pBar == nullptr ? static_cast<int>(GetDlgItem(IDC_TRACK)->SendMessage(TBM_GETPOS)) : -1);
    }
    void OnTabChange(NMHDR* pHdr, LRESULT* pResult)
    {
        log.push_back("TCN_SELCHANGE " + std::to_string(pHdr->idFrom));
        *pResult = 0;
    }
    void OnSysCommand(UINT nID, LPARAM lParam)
    {
        syscommands.push_back(nID);
        // Passed on, so that the system's own commands keep their default effect.
        CDialog::OnSysCommand(nID, lParam);
    }

    int m_nValue = 2300;
    CComboBox m_combo;
    std::vector<std::string> log;
    std::vector<UINT> hscroll, hpos, vscroll, syscommands;
    std::vector<int> vpos;
    CScrollBar* lastBar = nullptr;
};

class DialogTest : public ::testing::Test {
  protected:
    // The hook is in place before the dialog exists, so a box raised at any point is recorded and
    // answered with IDOK instead of waiting for a user.
    void SetUp() override
    {
        RegisterFixture();
        SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        ASSERT_TRUE(dlg.Create(IDD_FIXTURE));
    }
    // The window goes first, while the hook can still answer; the hook must be cleared because it
    // captures this fixture, and the pump delivers what is still queued while the dialog object is
    // alive.
    void TearDown() override
    {
        dlg.DestroyWindow();
        SetMessageBoxHook(nullptr);
        PumpMessages();
    }

    CFixtureDlg dlg;
    std::vector<std::string> boxes;
};

// Pixels of a dialog unit from the font's own metrics: the 52 letters'
// width over 52 (to the nearest pixel) across, the cell height down.
SIZE BaseUnits(const char* face, int points)
{
    CFont font;
    // CreatePointFont takes tenths of a point, so 8 points become 80.
    font.CreatePointFont(points * 10, face);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const SIZE ext = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
    // The old font goes back in so that the font is no longer selected when it is deleted.
    dc.SelectObject(old);
    // Adding 0.5 before the cast rounds to the nearest pixel: a width of 340 gives 6.54, hence 7,
    // and 320 gives 6.15, hence 6.
    return SIZE{static_cast<LONG>(ext.cx / 52.0 + 0.5), tm.tmHeight};
}

// Converts dialog units to pixels: a horizontal unit is a quarter of the base width (div 4), a
// vertical one an eighth of the base height (div 8). Halves round up: 7 units at a base of 6 are
// 10.5, hence 11. The rounding holds for values that are not negative.
int Px(int units, int base, int div)
{
    return static_cast<int>(units * static_cast<double>(base) / div + 0.5);
}

TEST_F(DialogTest, TemplateLaidOutInDialogUnitsOfItsFont)
{
    const SIZE base = BaseUnits("MS Shell Dlg", 8);
    // A base width of zero would make the expected horizontal positions zero too, and comparing
    // them would prove nothing.
    ASSERT_GT(base.cx, 0);
    RECT rc;
    // The template's size is that of the client area, without the caption; a client rectangle
    // starts at 0, so right and bottom are its width and height.
    dlg.GetClientRect(&rc);
    EXPECT_EQ(rc.right, Px(300, base.cx, 4));
    EXPECT_EQ(rc.bottom, Px(160, base.cy, 8));

    struct Case {
        int id, x, y, cx, cy;
    } cases[] = {{IDC_EDIT, 50, 5, 56, 14}, {IDC_SCROLL, 7, 30, 150, 10}, {IDC_TRACK, 260, 8, 30, 88}};
    for (const Case& c : cases) {
        CWnd* p = dlg.GetDlgItem(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        p->GetWindowRect(&rc);
        dlg.ScreenToClient(&rc);
        EXPECT_EQ(rc.left, Px(c.x, base.cx, 4)) << c.id;
        EXPECT_EQ(rc.top, Px(c.y, base.cy, 8)) << c.id;
        // The far edge is converted from the sum, not added up from rounded parts. With a base
        // width of 5, the scroll bar at 7 and 150 wide ends at 157 × 5 / 4 = 196.25, hence 196,
        // where adding the rounded 9 and 188 would give 197.
        EXPECT_EQ(rc.right, Px(c.x + c.cx, base.cx, 4)) << c.id;
        EXPECT_EQ(rc.bottom, Px(c.y + c.cy, base.cy, 8)) << c.id;
        // The widget sits where the window is.
        const RECT w = UiDriver::WidgetRect(p);
        EXPECT_EQ(w.left, rc.left) << c.id;
        EXPECT_EQ(w.bottom, rc.bottom) << c.id;
    }
    // The combo box's template height is its open list's: closed, it is far
    // lower than 125 units.
    dlg.m_combo.GetWindowRect(&rc);
    // With a base height of 13 the template's 125 units are 203 pixels, so the closed box must be
    // lower than 67 and still higher than one line of text.
    EXPECT_LT(rc.bottom - rc.top, Px(125, base.cy, 8) / 3);
    EXPECT_GT(rc.bottom - rc.top, base.cy);
}

TEST_F(DialogTest, ControlsNotifyThroughTheMessageMap)
{
    UiDriver::Click(dlg.GetDlgItem(IDC_BUTTON));
    UiDriver::TypeText(dlg.GetDlgItem(IDC_EDIT), "5");
    for (const char* s : {"A", "B", "C"})
        dlg.m_combo.AddString(s);
    dlg.m_combo.SetCurSel(0); // no notification
    // The first item is selected, so one step down by keyboard selects index 1, and as a user's
    // change it is reported.
    UiDriver::PressKey(&dlg.m_combo, VK_DOWN);
    // The whole log is compared, so it also shows that AddString and SetCurSel added nothing.
    const std::vector<std::string> want = {"BN_CLICKED", "EN_CHANGE", "CBN_SELCHANGE 1"};
    EXPECT_EQ(dlg.log, want);

    // An automatic radio button checks itself and clears its group.
    auto* r1 = static_cast<CButton*>(dlg.GetDlgItem(IDC_RADIO1));
    auto* r2 = static_cast<CButton*>(dlg.GetDlgItem(IDC_RADIO2));
    dlg.CheckRadioButton(IDC_RADIO1, IDC_RADIO2, IDC_RADIO1);
    UiDriver::Click(r2);
    // The second click falls on a button already checked and must leave it checked; an automatic
    // radio button does not toggle.
    UiDriver::Click(r2);
    EXPECT_EQ(r1->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r2->GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.log.back(), "radio2");
    // A screen reader's toggle action acts as the click: one of the group
    // checked, its owner told.
    dlg.CheckRadioButton(IDC_RADIO1, IDC_RADIO2, IDC_RADIO1);
    // Emptied so that the comparison below accepts exactly one notification from the action.
    dlg.log.clear();
    ASSERT_TRUE(UiDriver::DoAccessibleAction(r2, "Toggle"));
    PumpMessages();
    EXPECT_EQ(r1->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r2->GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.log, std::vector<std::string>{"radio2"});

    auto* tab = static_cast<CTabCtrl*>(dlg.GetDlgItem(IDC_TAB));
    tab->InsertItem(0, "一");
    tab->InsertItem(1, "二");
    // The arrow key moves from the first tab to the second, so the handler must have been told of
    // a real change.
    UiDriver::PressKey(tab, VK_RIGHT);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(dlg.log.back(), "TCN_SELCHANGE " + std::to_string(IDC_TAB));
}

TEST_F(DialogTest, ScrollBarReportsStepsAndTheOwnerMovesIt)
{
    auto* bar = static_cast<CScrollBar*>(dlg.GetDlgItem(IDC_SCROLL));
    bar->SetScrollRange(1, 24000, FALSE);
    bar->SetScrollPos(2300);
    struct Case {
        UINT vk, code;
    } cases[] = {{VK_LEFT, SB_LINELEFT},  {VK_RIGHT, SB_LINERIGHT}, {VK_PRIOR, SB_PAGELEFT},
                 {VK_NEXT, SB_PAGERIGHT}, {VK_HOME, SB_LEFT},       {VK_END, SB_RIGHT}};
    for (const Case& c : cases) {
        dlg.hscroll.clear();
        UiDriver::PressKey(bar, c.vk);
        // Each key gives two messages, the step's own code and then SB_ENDSCROLL; a missing or
        // repeated one shows up in the count.
        ASSERT_EQ(dlg.hscroll.size(), 2u) << c.vk;
        EXPECT_EQ(dlg.hscroll[0], c.code) << c.vk;
        EXPECT_EQ(dlg.hscroll[1], SB_ENDSCROLL) << c.vk;
        EXPECT_EQ(dlg.lastBar, bar);
        // Nobody set it: it has not moved.
        EXPECT_EQ(bar->GetScrollPos(), 2300) << c.vk;
    }
    int lo = 0, hi = 0;
    bar->GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 24000);
    // SetScrollPos returns the position before the call, still 2300 after all the keys, and limits
    // the new one to the range: 30000 becomes 24000.
    EXPECT_EQ(bar->SetScrollPos(30000), 2300);
    EXPECT_EQ(bar->GetScrollPos(), 24000);
}

TEST_F(DialogTest, TrackbarMovesByItsOwnStepsThenNotifies)
{
    CWnd* track = dlg.GetDlgItem(IDC_TRACK);
    track->SendMessage(TBM_SETRANGEMIN, FALSE, -65535);
    track->SendMessage(TBM_SETRANGEMAX, FALSE, 0);
    // The tick spacing is for the drawing alone; the line steps expected below stay at 1.
    track->SendMessage(TBM_SETTICFREQ, 327, 0);
    track->SendMessage(TBM_SETPOS, TRUE, -30000);
    // A page is a fifth of the range: 65535 / 5 = 13107, so page up from -30000 lands on -43107.
    const int page = 65535 / 5;
    // The rows depend on their order, since each key starts where the one before left the
    // trackbar. Up moves towards the minimum. The second VK_UP and the last VK_DOWN press against
    // an end: the position stays, but the notification still comes.
    struct Case {
        UINT vk, code;
        int pos;
    } cases[] = {{VK_UP, TB_LINEUP, -30001},     {VK_DOWN, TB_LINEDOWN, -30000}, {VK_PRIOR, TB_PAGEUP, -30000 - page},
                 {VK_NEXT, TB_PAGEDOWN, -30000}, {VK_HOME, TB_TOP, -65535},      {VK_UP, TB_LINEUP, -65535},
                 {VK_END, TB_BOTTOM, 0},         {VK_DOWN, TB_LINEDOWN, 0}};
    for (const Case& c : cases) {
        dlg.vscroll.clear();
        dlg.vpos.clear();
        UiDriver::PressKey(track, c.vk);
        ASSERT_EQ(dlg.vscroll.size(), 2u) << c.vk;
        EXPECT_EQ(dlg.vscroll[0], c.code) << c.vk;
        EXPECT_EQ(dlg.vpos[0], c.pos) << c.vk; // already moved when it notifies
        EXPECT_EQ(dlg.vscroll[1], TB_ENDTRACK) << c.vk;
    }
}

TEST_F(DialogTest, UpdateDataValidatesAndHoldsBackItsOwnNotifications)
{
    // Writing the members raises no EN_CHANGE in the handler.
    dlg.m_nValue = 1234;
    // Drops whatever creating the dialog logged, so that only the exchange is judged.
    dlg.log.clear();
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    CString text;
    dlg.GetDlgItemText(IDC_EDIT, text);
    EXPECT_EQ(text, "1234");
    EXPECT_TRUE(dlg.log.empty());
    // Outside the exchange, the same change is reported.
    dlg.SetDlgItemText(IDC_EDIT, "2300");
    // No pump comes before this check: the notification arrives within the SetDlgItemText call
    // itself.
    EXPECT_EQ(dlg.log, std::vector<std::string>{"EN_CHANGE"});

    // The rows build on each other through m_nValue. Text that is no integer leaves the member
    // alone, so the three bad texts still show the 17 read before them; a number out of range is
    // stored first and refused afterwards, so 30000 and 0 remain. Blanks around a number are
    // accepted. A null box means that no message may appear.
    struct Case {
        const char* text;
        BOOL ok;
        int value;
        const char* box;
    } cases[] = {
        {"24000", TRUE, 24000, nullptr},
        {" 17 ", TRUE, 17, nullptr},
        {"abc", FALSE, 17, "请输入一个整数。"},
        {"12x", FALSE, 17, "请输入一个整数。"},
        {"", FALSE, 17, "请输入一个整数。"},
        {"30000", FALSE, 30000, "请输入一个介于 1 和 24000 之间的整数。"},
        {"0", FALSE, 0, "请输入一个介于 1 和 24000 之间的整数。"},
    };
    for (const Case& c : cases) {
        // Each row counts its own boxes, so a refusal must show exactly one message and not one
        // for each check.
        boxes.clear();
        dlg.SetDlgItemText(IDC_EDIT, c.text);
        EXPECT_EQ(dlg.UpdateData(TRUE), c.ok) << c.text;
        EXPECT_EQ(dlg.m_nValue, c.value) << c.text;
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty()) << c.text;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0], c.box);
        }
    }
}

TEST_F(DialogTest, ControlsAreNamedForScreenReaders)
{
    EXPECT_EQ(UiDriver::AccessibleName(dlg.GetDlgItem(IDC_BUTTON)), "打开");
    // A control without a text of its own is named by the static text
    // before it.
    EXPECT_EQ(UiDriver::AccessibleName(dlg.GetDlgItem(IDC_EDIT)), "频率：");
    // Tab order is template order; controls without WS_TABSTOP are left out.
    const std::vector<CWnd*> chain = UiDriver::FocusChain(&dlg);
    // The combo box is expected as &dlg.m_combo, because after the exchange bound it that object
    // stands for the window.
    const std::vector<CWnd*> want = {dlg.GetDlgItem(IDC_EDIT), &dlg.m_combo, dlg.GetDlgItem(IDC_TRACK),
                                     dlg.GetDlgItem(IDC_BUTTON)};
    EXPECT_EQ(chain, want);
}

TEST_F(DialogTest, SystemMenuIsTheContextMenuAndSendsSysCommand)
{
    // FALSE asks for the window's own menu to change, where TRUE would reset it; items appended to
    // it appear the next time it is opened.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // With the window manager's own commands alone there is nothing the title
    // bar lacks: the right click stays the window's own.
    EXPECT_FALSE(UiDriver::OpenContextMenu(&dlg, POINT{2, 2}));
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_EXTRA, "关于 夹具(&A)...");
    // A right click on the dialog's own background, away from controls.
    ASSERT_TRUE(UiDriver::OpenContextMenu(&dlg, POINT{2, 2}));
    const std::vector<std::string> texts = UiDriver::ContextMenuTexts();
    // Only the last two entries are compared, as those before them are the system's own. A
    // separator is listed as an empty text.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "");
    EXPECT_EQ(texts.back(), "关于 夹具(&A)...");
    ASSERT_TRUE(UiDriver::ChooseContextMenuItem("关于 夹具(&A)..."));
    // The pump lets the chosen command reach the dialog before its log is read.
    PumpMessages();
    ASSERT_EQ(dlg.syscommands.size(), 1u);
    EXPECT_EQ(dlg.syscommands[0], IDM_EXTRA);
}

// A modal dialog that runs a given action once it is up. It also notes whether it was destroyed,
// and whether that happened while one of its handlers was still running, which a derived class
// marks with inHandler.
class CModalDlg : public CDialog {
  public:
    CModalDlg() : CDialog(IDD_MODAL) {}
    static const CMessageMap* GetThisMessageMap()
    {
        static const CMessageMapEntry entries[] = {MapMessage<WM_DESTROY, &CModalDlg::OnDestroy>()};
        static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
        return &map;
    }
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Queued and not called here, as the dialog is still being set up; the action then runs
        // from the modal loop, where ending the dialog acts on a loop that is already turning.
        if (onInit)
            PostToUiThread(onInit);
        return TRUE;
    }
    void OnDestroy()
    {
        destroyed = true;
        // Taken at the moment of destruction, because the handler resets inHandler when it
        // finishes.
        destroyedInHandler = inHandler;
        CDialog::OnDestroy();
    }
    std::function<void()> onInit;
    bool destroyed = false;
    bool inHandler = false; // a handler of the dialog is on the stack
    bool destroyedInHandler = false;
};

TEST(ModalDialog, EndsOnEndDialogOnCloseAndOnKeys)
{
    RegisterFixture();
    // The four ways out and the results they must give. The template has no cancel button, yet Esc
    // and the close box both yield IDCANCEL; Enter presses the default button, IDOK.
    struct Case {
        const char* what;
        std::function<void(CModalDlg&)> act;
        INT_PTR result;
    } cases[] = {
        {"EndDialog", [](CModalDlg& d) { d.EndDialog(42); }, 42},
        {"close box", [](CModalDlg& d) { UiDriver::RequestClose(&d); }, IDCANCEL},
        {"Esc", [](CModalDlg& d) { UiDriver::PressKey(d.GetDlgItem(IDOK), VK_ESCAPE); }, IDCANCEL},
        {"Enter", [](CModalDlg& d) { UiDriver::PressKey(d.GetDlgItem(IDOK), VK_RETURN); }, IDOK},
    };
    for (const Case& c : cases) {
        CModalDlg dlg;
        // The references stay valid because DoModal does not return before the action has ended
        // the dialog.
        dlg.onInit = [&dlg, &c] { c.act(dlg); };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        EXPECT_TRUE(dlg.destroyed) << c.what;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.what;
    }
}

// A dialog whose command handler shows a message box without an owner, as the
// program's handlers do when a sound device fails.
class CBoxDlg : public CModalDlg {
  public:
    static constexpr int kShowBox = 50;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // No control in the template has this id; the test sends the command itself. Everything
        // else goes to the base class, so that OK and Cancel still end the dialog.
        if (LOWORD(static_cast<DWORD>(wParam)) != kShowBox)
            return CModalDlg::OnCommand(wParam, lParam);
        // MessageBox runs its own loop and returns only when the box is gone, so events for the
        // dialog are handled while inHandler is set.
        inHandler = true;
        boxResult = ::MessageBox(nullptr, "设备出错", nullptr, MB_OKCANCEL);
        // The member starts as true, so the test also fails if the handler never gets this far.
        // From here it becomes true only if a message box is still visible.
        boxShownAfter = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxShownAfter = boxShownAfter || (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible());
        inHandler = false;
        handlerReturned = true;
        return TRUE;
    }
    int boxResult = 0;
    bool boxShownAfter = true;
    bool handlerReturned = false;
};

// Returns the first visible message box among the top-level widgets, or null if there is none.
QMessageBox* ShownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

TEST(ModalDialog, CloseRequestTakesDownABoxItsHandlerShowsThenEnds)
{
    // The test needs a real box, so no message box hook may be set: a hook would answer in its
    // place and boxSeen would stay false.
    RegisterFixture();
    CBoxDlg dlg;
    bool boxSeen = false;
    bool answeredByTimer = false;
    dlg.onInit = [&] {
        // Runs in the box's loop: the window manager's close request to the
        // dialog, while its handler waits for the box.
        PostToUiThread([&] {
            // Noted before the close request, which may take the box down at once.
            boxSeen = ShownBox() != nullptr;
            UiDriver::RequestClose(&dlg);
        });
        // Should the box stay up, it is answered after a while so that the
        // test fails instead of hanging.
        QTimer::singleShot(3000, [&] {
            if (QMessageBox* box = ShownBox()) {
                answeredByTimer = true;
                box->button(QMessageBox::Ok)->click();
            }
        });
        // SendMessage returns only after the handler is done, so the close request and the timer
        // above have to be queued first; they run in the loop of the box that this call opens.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CBoxDlg::kShowBox, BN_CLICKED), 0);
    };
    // The required order is: the box is taken down and returns IDCANCEL, the handler runs to its
    // end, and only then is the dialog destroyed and DoModal returns.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(answeredByTimer) << "the box stayed up after the dialog was asked to close";
    EXPECT_EQ(dlg.boxResult, IDCANCEL) << "taken down, the box counts as unanswered";
    EXPECT_FALSE(dlg.boxShownAfter);
    EXPECT_TRUE(dlg.handlerReturned);
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_FALSE(dlg.destroyedInHandler) << "the dialog was destroyed under its running handler";
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// A window with a toolbar along its bottom that logs its commands.
class CBarOwner : public CWnd {
  public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The whole wParam is kept, so the comparison also checks that the notification code in
        // its high word is 0.
        commands.push_back(static_cast<UINT>(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    std::vector<UINT> commands;
};

std::vector<BYTE> MakeStrip()
{
    // A BMP file of 48 × 16 pixels, 24 bits, light grey with a dark stripe.
    const int w = 48, h = 16, row = w * 3;
    // The 54 bytes are the file header (14) and the info header (40). A row takes 48 × 3 = 144
    // bytes, already a multiple of 4 as BMP rows must be, so no padding is needed and the file has
    // 54 + 2304 = 2358 bytes.
    std::vector<BYTE> b(54 + row * h, 0);
    // BMP fields are little-endian: the lowest byte goes first, whatever the byte order of the
    // machine.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The strip holds three images 16 pixels wide, each with its stripe in column 8, so
            // columns 8, 24 and 40 are black. All rows are alike, so the bottom-up order of a BMP
            // does not show.
            const BYTE v = (x % 16 == 8) ? 0 : 0xC0;
            b[54 + y * row + x * 3] = b[54 + y * row + x * 3 + 1] = b[54 + y * row + x * 3 + 2] = v;
        }
    return b;
}

TEST(ToolBar, ClicksCommandsChecksSeparatorsAndBottomPlace)
{
    // Static, so the bytes stay valid after the test; the registration is not taken back.
    static const std::vector<BYTE> strip = MakeStrip();
    RegisterBitmapImage(129, strip.data(), strip.size());
    // The part after the line break is the tool tip, which is checked further down.
    RegisterString(1000, "播放\n播放");
    CBarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "工具栏", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, 0));
    CToolBar bar;
    ASSERT_TRUE(
        bar.CreateEx(&owner, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR));
    ASSERT_TRUE(bar.LoadBitmap(129));
    const UINT ids[] = {1000, 1001, 1002};
    ASSERT_TRUE(bar.SetButtons(ids, 3));
    // From here on the second entry is a gap and its id 1001 sends no command.
    bar.SetButtonStyle(1, TBBS_SEPARATOR);
    bar.SetButtonStyle(2, TBBS_CHECKBOX);
    // The bar was created with an empty rectangle; this call gives it its place in the owner's
    // client area.
    owner.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

    RECT rc;
    bar.GetWindowRect(&rc);
    owner.ScreenToClient(&rc);
    const SIZE size = bar.CalcFixedLayout(TRUE, TRUE);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 400);
    EXPECT_EQ(rc.bottom, 200);
    // The bar hangs from the bottom edge: with a height of 26 its top is at 200 - 26 = 174.
    EXPECT_EQ(rc.top, 200 - size.cy);
    EXPECT_EQ(size.cy, 22 + 4);

    EXPECT_TRUE(UiDriver::ClickToolbarButton(&bar, 0));
    EXPECT_FALSE(UiDriver::ClickToolbarButton(&bar, 1)); // a gap takes no click
    EXPECT_TRUE(UiDriver::ClickToolbarButton(&bar, 2));
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, TBBS_CHECKED);
    EXPECT_TRUE(UiDriver::ClickToolbarButton(&bar, 2));
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, 0u);
    // A screen reader toggles the check button without a click: one command,
    // and the state follows; a click then takes it back.
    EXPECT_TRUE(UiDriver::ToggleToolbarButtonAccessibly(&bar, 2));
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, TBBS_CHECKED);
    EXPECT_TRUE(UiDriver::ClickToolbarButton(&bar, 2));
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, 0u);
    // One command from the first button, then four from the check button: two clicks, the
    // accessible toggle and the click after it. The click on the gap adds none.
    const std::vector<UINT> want = {MAKEWPARAM(1000, 0), MAKEWPARAM(1002, 0), MAKEWPARAM(1002, 0), MAKEWPARAM(1002, 0),
                                    MAKEWPARAM(1002, 0)};
    EXPECT_EQ(owner.commands, want);
    EXPECT_EQ(UiDriver::ToolTip(&bar, 0), "播放");
    // Screen readers list the two buttons, not the gap.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(bar.GetControlWidget());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->childCount(), 2);
    owner.DestroyWindow();
    PumpMessages();
}

TEST(FileDialog, QtsOwnDialogsSpeakChinese)
{
    // Qt's file chooser takes its texts from Qt's translations.
    ASSERT_TRUE(LoadQtTranslations()) << "qtbase_zh_CN not found (package qt6-translations-l10n)";
    // translate returns the source text when it finds no translation, so the first check shows
    // that one was found and the second that it is Chinese.
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
    // U+4E00 is the first of the CJK unified ideographs; one such character is enough.
    EXPECT_TRUE(std::any_of(lookIn.begin(), lookIn.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
        << lookIn.toStdString();
}

// Qt's own chooser shown for a window that is destroyed while it shows (a
// window closed under it): the chooser goes with it, and the call returns
// as cancelled.
TEST(FileDialog, ItsWindowDestroyedWhileItShowsEndsItAsCancelled)
{
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 100, nullptr, 0));
    // True while a Qt file chooser is visible. It serves twice: to show that the chooser did open,
    // and that it is gone afterwards.
    const auto shownChooser = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(w) != nullptr && w->isVisible())
                return true;
        return false;
    };
    bool seen = false;
    bool endedByTimer = false;
    // Runs in the chooser's loop.
    PostToUiThread([&] {
        // Has to be read before the owner is destroyed, as the chooser goes with it.
        seen = shownChooser();
        owner.DestroyWindow();
    });
    // Should the chooser stay up, it is closed after a while so that the
    // test fails instead of hanging.
    QTimer::singleShot(3000, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                endedByTimer = true;
                d->reject();
            }
    });
    // FALSE makes it a save dialog. DoModal blocks, which is why the destruction and the timer are
    // queued before it, and no file dialog hook is set, so Qt's own chooser really opens.
    CFileDialog dlg(FALSE, "csv", "result.csv", OFN_OVERWRITEPROMPT, "CSV|*.csv||", &owner);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(endedByTimer) << "the chooser outlived its window";
    EXPECT_FALSE(shownChooser());
    EXPECT_EQ(owner.m_hWnd, nullptr);
}

TEST(FileDialog, HookChoosesOrCancels)
{
    // An empty optional stands for a cancelled choice, after which the path must be empty as well.
    struct Case {
        std::optional<std::string> chosen;
        INT_PTR result;
        const char* path;
    } cases[] = {{std::string("/tmp/声音.raw"), IDOK, "/tmp/声音.raw"}, {std::nullopt, IDCANCEL, ""}};
    for (const Case& c : cases) {
        bool asked = false;
        // The hook answers in place of a chooser. It also checks that the request carries the open
        // mode and the flags unchanged; `asked` starts as false, so a hook that is never called
        // fails the test.
        SetFileDialogHook([&](const CFileDialog::Request& r) {
            asked = r.bOpen && r.dwFlags == (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
            return c.chosen;
        });
        CFileDialog fd(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr, 0, TRUE);
        EXPECT_EQ(fd.DoModal(), c.result);
        EXPECT_EQ(fd.GetPathName(), c.path);
        EXPECT_TRUE(asked);
    }
    // The hook refers to locals of the loop, so it must not outlive them in use.
    SetFileDialogHook(nullptr);
}

} // namespace

namespace {

constexpr UINT IDD_CHILD = 902;

TEST(HostedControls, FollowTheirWindowsPlaceVisibilityAndLife)
{
    DialogTemplate panel;
    panel.nID = IDD_CHILD;
    panel.lpszCaption = "";
    // There is no WS_VISIBLE here, so the panel appears only through the ShowWindow call below.
    panel.dwStyle = WS_CHILD | DS_SETFONT;
    panel.dwExStyle = 0;
    panel.x = 10;
    panel.y = 10;
    panel.cx = 100;
    panel.cy = 40;
    panel.lpszFontName = "MS Shell Dlg";
    panel.nPointSize = 8;
    panel.items = {{IDC_EDIT, "Edit", "", WS_BORDER | WS_TABSTOP, 0, 4, 4, 40, 14}};
    RegisterDialogTemplate(panel);

    // The windows are nested four deep: top, frame, dialog, edit. The changes below are made to
    // the ancestors, and the edit's widget has to follow without being touched itself.
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "主窗口", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    CWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{20, 30, 320, 230}, &top, 1));
    CDialog dlg(IDD_CHILD);
    ASSERT_TRUE(dlg.Create(IDD_CHILD, &frame));
    dlg.ShowWindow(SW_SHOW);
    CWnd* edit = dlg.GetDlgItem(IDC_EDIT);
    ASSERT_NE(edit, nullptr);

    const RECT before = UiDriver::WidgetRect(edit);
    // The widget is placed by the window's position in the host, with the offsets of all the
    // windows between them included.
    EXPECT_EQ(before.left, edit->GetRectInHost().left);
    EXPECT_TRUE(UiDriver::WidgetVisible(edit));
    // From (20, 30) to (50, 60) at an unchanged 300 × 200: a pure move, so the widget must shift
    // by 30 both ways.
    frame.MoveWindow(50, 60, 300, 200);
    const RECT after = UiDriver::WidgetRect(edit);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 30);
    // Hidden or disabled with an ancestor.
    frame.ShowWindow(SW_HIDE);
    // The edit itself was not hidden, so showing the frame again is enough to bring its widget
    // back.
    EXPECT_FALSE(UiDriver::WidgetVisible(edit));
    frame.ShowWindow(SW_SHOW);
    EXPECT_TRUE(UiDriver::WidgetVisible(edit));
    dlg.EnableWindow(FALSE);
    EXPECT_FALSE(UiDriver::WidgetEnabled(edit));
    dlg.EnableWindow(TRUE);
    EXPECT_TRUE(UiDriver::WidgetEnabled(edit));
    // Destroyed with its top-level window.
    top.DestroyWindow();
    // Destroying the top window also destroys the dialog two levels below it and clears the handle
    // in its object, which lives on.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(UiDriver::WidgetVisible(edit));
    PumpMessages();
}

TEST(Icons, DecodedFromImageBytesAndDrawn)
{
    static const std::vector<BYTE> strip = MakeStrip();
    HICON hIcon = CreateIconFromImageData(strip.data(), strip.size());
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(hIcon->width, 48);
    EXPECT_EQ(hIcon->height, 16);
    // Bytes that are no image must give null and not an empty icon; the length 10 leaves out the
    // terminating zero.
    EXPECT_EQ(CreateIconFromImageData(reinterpret_cast<const BYTE*>("no picture"), 10), nullptr);

    CBitmap bmp;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 64, 32);
    CBitmap* old = dc.SelectObject(&bmp);
    // Red occurs nowhere in the icon, so a red pixel proves that nothing was drawn there.
    dc.FillSolidRect(0, 0, 64, 32, RGB(255, 0, 0));
    EXPECT_TRUE(dc.DrawIcon(4, 2, hIcon));
    // The icon's origin is (4, 2), so its stripe in column 8 appears at x = 12.
    EXPECT_EQ(dc.GetPixel(4 + 8, 2 + 3), RGB(0, 0, 0));       // the stripe
    EXPECT_EQ(dc.GetPixel(4 + 9, 2 + 3), RGB(192, 192, 192)); // the rest
    EXPECT_EQ(dc.GetPixel(3, 2), RGB(255, 0, 0));             // outside
    // The icon covers x from 4 to 51 at its own width of 48, so 52 is the first column to its
    // right.
    EXPECT_EQ(dc.GetPixel(4 + 48, 2), RGB(255, 0, 0));
    // The bitmap is released from the DC so that it is not deleted while still selected.
    dc.SelectObject(old);
    DestroyIcon(hIcon);
    // The system's nominal icon width is fixed and does not follow the 48 pixels of the icon just
    // used.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
}

} // namespace
