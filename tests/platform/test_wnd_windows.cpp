// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: creation, message maps, borders, painting order, z-order, the
// screen image and messages to destroyed windows.
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/wnd/CPaintDC.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/WindowPng.h"
#include "platform/wnd/testing/ScreenCapture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Numbers from WM_USER upwards are free for private messages. WM_PING is mapped only in
// CDerivedWnd and WM_BASE_ONLY only in CRecorderWnd, so the reply tells which map answered.
constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_BASE_ONLY = WM_USER + 2;
constexpr UINT ID_GO = 1234;

// Records the messages it handles; paints its client area in one colour.
class CRecorderWnd : public CWnd {
  public:
    static const CMessageMap* GetThisMessageMap()
    {
        static const CMessageMapEntry entries[] = {
            MapMessage<WM_CREATE, &CRecorderWnd::OnCreate>(),
            MapMessage<WM_ERASEBKGND, &CRecorderWnd::OnEraseBkgnd>(),
            MapMessage<WM_PAINT, &CRecorderWnd::OnPaint>(),
            MapMessage<WM_BASE_ONLY, &CRecorderWnd::OnBaseOnly>(),
            MapMessage<WM_DESTROY, &CRecorderWnd::OnDestroy>(),
            MapCommand<ID_GO, &CRecorderWnd::OnGo>(),
        };
        static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
        return &map;
    }
    // Being virtual, this lets a lookup start at the map of the object's most derived class and
    // walk towards CWnd from there.
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    int OnCreate(LPCREATESTRUCT lpcs)
    {
        RECT rc;
        GetClientRect(&rc);
        // The client area starts at (0, 0), so right and bottom are its width and height. A window
        // created without a name brings a null pointer, which must not be added to a std::string.
        log.push_back("create " + std::to_string(rc.right) + "x" + std::to_string(rc.bottom) + " " +
                      (lpcs->lpszName != nullptr ? lpcs->lpszName : ""));
        // Returning -1 refuses the window, and CreateEx then reports failure.
        return failCreate ? -1 : CWnd::OnCreate(lpcs);
    }
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        log.push_back("erase");
        return CWnd::OnEraseBkgnd(pDC);
    }
    void OnPaint()
    {
        // Logged before the CPaintDC exists. The tests expect "erase" ahead of "paint", so the
        // erase must already have been handled when this handler starts; it can't be left to the
        // CPaintDC constructor.
        log.push_back("paint");
        CPaintDC dc(this);
        RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, color);
    }
    LRESULT OnBaseOnly(WPARAM w, LPARAM)
    {
        log.push_back("base " + std::to_string(w));
        // Any value but 0 would do, since 0 is what an unmapped message returns.
        return 7;
    }
    void OnDestroy() { log.push_back("destroy"); }
    void OnGo() { log.push_back("go"); }

    std::vector<std::string> log;
    COLORREF color = RGB(200, 0, 0);
    // Read while CreateEx is still running, so it has to be set before that call.
    bool failCreate = false;
};

// Adds a handler of its own and overrides one; chains to CRecorderWnd.
class CDerivedWnd : public CRecorderWnd {
  public:
    static const CMessageMap* GetThisMessageMap()
    {
        static const CMessageMapEntry entries[] = {
            MapMessage<WM_PING, &CDerivedWnd::OnPing>(),
            MapMessage<WM_PAINT, &CDerivedWnd::OnPaintDerived>(),
        };
        // Chains to CRecorderWnd rather than straight to CWnd; otherwise WM_BASE_ONLY and the
        // erase and destroy handlers would be skipped for this class.
        static const CMessageMap map{&CRecorderWnd::GetThisMessageMap, entries, std::size(entries)};
        return &map;
    }
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    void OnPaintDerived()
    {
        // The base handler is called directly, so one WM_PAINT leaves two entries, "derived paint"
        // and then "paint".
        log.push_back("derived paint");
        OnPaint();
    }
};

// Gives each test a fresh visible 300x200 host at (100, 50). Windows declared in a test body go
// away before the fixture does, so their parent outlives them.
class Windows : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, 0));
        // Lets the host finish its first paint, so that it doesn't mix with what a test does next.
        Pump();
    }
    static void Pump() { PumpMessagesFor(std::chrono::milliseconds(5)); }
    CRecorderWnd m_host;
};

TEST_F(Windows, CreateRunsWmCreateBeforeReturningAndCanBeRefused)
{
    CRecorderWnd child;
    const RECT rc{10, 10, 60, 40};
    ASSERT_TRUE(
        child.CreateEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, nullptr, "kid", WS_CHILD | WS_VISIBLE, rc, &m_host, 1000));
    // Stops the test before log[0] would read an empty vector. Nothing has been pumped yet, so the
    // entry can only come from CreateEx itself.
    ASSERT_FALSE(child.log.empty());
    EXPECT_EQ(child.log[0], "create 44x24 kid"); // 50 × 30 less three pixels of border on each side
    EXPECT_EQ(child.GetDlgCtrlID(), 1000);
    EXPECT_EQ(m_host.GetDlgItem(1000), &child);
    EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);

    CRecorderWnd refused;
    refused.failCreate = true;
    EXPECT_FALSE(refused.CreateEx(0, nullptr, nullptr, WS_CHILD, rc, &m_host, 1001));
    // A refused window leaves nothing behind: no handle in the object and no child with its id in
    // the parent.
    EXPECT_EQ(refused.m_hWnd, nullptr);
    EXPECT_EQ(m_host.GetDlgItem(1001), nullptr);

    CRecorderWnd orphan;
    // WS_CHILD without a parent is an error, as is a class name that was never registered.
    EXPECT_FALSE(orphan.CreateEx(0, nullptr, nullptr, WS_CHILD, rc, nullptr, 1002));
    CRecorderWnd unknownClass;
    EXPECT_FALSE(unknownClass.CreateEx(0, "NoSuchClass", nullptr, WS_CHILD, rc, &m_host, 1003));
}

TEST_F(Windows, BorderWidthsAndWindowRectangles)
{
    struct Case {
        DWORD exStyle;
        int inset;
    };
    // Each edge style adds its own width and the two add up: 1 + 2 = 3 pixels per side, which
    // leaves 94x44 of a 100x50 window for the client area.
    const Case cases[] = {
        {0, 0}, {WS_EX_STATICEDGE, 1}, {WS_EX_CLIENTEDGE, 2}, {WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, 3}};
    for (const Case& c : cases) {
        CWnd w;
        ASSERT_TRUE(w.CreateEx(c.exStyle, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 80}, &m_host, 1));
        RECT rc;
        w.GetClientRect(&rc);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.right, 100 - 2 * c.inset);
        EXPECT_EQ(rc.bottom, 50 - 2 * c.inset);
        // The border lies inside the window rectangle, so these values are the same for every
        // case: 100+20 = 120, 50+30 = 80 and 100+120 = 220.
        w.GetWindowRect(&rc); // the host sits at (100, 50) on the screen
        EXPECT_EQ(rc.left, 120);
        EXPECT_EQ(rc.top, 80);
        EXPECT_EQ(rc.right, 220);
        // The client origin, unlike the window's corner, moves inwards with the border.
        POINT p{0, 0};
        w.ClientToScreen(&p);
        EXPECT_EQ(p.x, 120 + c.inset);
        EXPECT_EQ(p.y, 80 + c.inset);
    }
}

TEST_F(Windows, MessageMapsChainToTheBaseAndFallBackToTheDefault)
{
    CDerivedWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_CHILD, RECT{0, 0, 10, 10}, &m_host, 5));
    EXPECT_EQ(w.SendMessage(WM_PING, 2, 3), 5);
    // CDerivedWnd has no entry for this message, so the 7 shows that the lookup went on to the
    // base map.
    EXPECT_EQ(w.SendMessage(WM_BASE_ONLY, 9, 0), 7);
    EXPECT_EQ(w.SendMessage(WM_USER + 99, 1, 1), 0); // nobody maps it
    w.SendMessage(WM_COMMAND, ID_GO, 0);
    w.SendMessage(WM_COMMAND, ID_GO + 1, 0);
    w.SendMessage(WM_COMMAND, ID_GO | (1u << 16), 0); // another notification code
    w.log.clear();
    // The window was created hidden and has not painted so far; showing it is what brings the
    // erase and the paint.
    w.ShowWindow(SW_SHOW);
    Pump();
    // A single "paint" shows that the base class's own WM_PAINT entry isn't run as well: the first
    // match ends the lookup.
    const std::vector<std::string> want{"erase", "derived paint", "paint"};
    EXPECT_EQ(w.log, want);
}

TEST_F(Windows, InvalidationLeadsToOneEraseIfAskedAndThenOnePaint)
{
    CRecorderWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &m_host, 5));
    Pump();
    w.log.clear();

    // Three requests merge into one paint. One TRUE among them is enough for an erase, and the
    // FALSE that follows doesn't take it back.
    w.InvalidateRect(nullptr, FALSE);
    w.InvalidateRect(nullptr, TRUE);
    w.Invalidate(FALSE);
    EXPECT_TRUE(w.log.empty()); // nothing happens before the messages are pumped
    Pump();
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));

    w.log.clear();
    w.Invalidate(FALSE);
    Pump();
    EXPECT_EQ(w.log, (std::vector<std::string>{"paint"}));

    w.log.clear();
    w.Invalidate();
    // Paints at once, without the pump, and uses up the pending request, so the later Pump adds
    // nothing.
    w.UpdateWindow();
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));
    Pump();
    EXPECT_EQ(w.log.size(), 2u); // already painted

    // A hidden window is painted once it shows.
    w.ShowWindow(SW_HIDE);
    w.log.clear();
    w.Invalidate();
    Pump();
    EXPECT_TRUE(w.log.empty());
    w.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));
}

TEST_F(Windows, ClassBackgroundBrushErasesAndClassesAreShared)
{
    CBrush* pBrush = new CBrush(RGB(1, 2, 3));
    LPCTSTR name = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, static_cast<HBRUSH>(pBrush->m_hObject));
    // Equal parameters give the same class name and different ones a different name, so repeated
    // registration doesn't pile up classes.
    EXPECT_STREQ(name, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, static_cast<HBRUSH>(pBrush->m_hObject)));
    EXPECT_STRNE(name, AfxRegisterWndClass(CS_HREDRAW));
    delete pBrush; // the class keeps its own hold on the brush

    // A plain CWnd has no paint handler here that fills in a colour, so the pixels show the class
    // brush alone.
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, name, nullptr, WS_CHILD | WS_VISIBLE, RECT{5, 5, 25, 25}, &m_host, 1));
    Pump();
    CDC* pDC = w.GetDC();
    EXPECT_EQ(pDC->GetPixel(0, 0), RGB(1, 2, 3));
    // The window is 20x20, so this is its last pixel; with (0, 0) it covers both ends of the
    // erased area.
    EXPECT_EQ(pDC->GetPixel(19, 19), RGB(1, 2, 3));
    EXPECT_EQ(w.ReleaseDC(pDC), 1);
    EXPECT_EQ(GetScreenPixel(&w, 10, 10), RGB(1, 2, 3));
}

// Drawing reaches the screen image when the paint pass ends, in the order
// drawn: a window that draws again inside what it drew before still shows
// over a sibling that drew on that place in between, and a window that is
// not drawn again keeps what it showed.
TEST_F(Windows, DrawingShowsInTheOrderDrawnOncePerPass)
{
    CWnd a;
    CWnd b;
    ASSERT_TRUE(a.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, &m_host, 1));
    ASSERT_TRUE(b.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{30, 30, 80, 80}, &m_host, 2));
    Pump();
    auto fill = [](CWnd& w, int x, int y, int cx, int cy, COLORREF c) {
        CDC* pDC = w.GetDC();
        pDC->FillSolidRect(x, y, cx, cy, c);
        w.ReleaseDC(pDC);
    };
    constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
    fill(a, 0, 0, 50, 50, kRed);     // all of a
    fill(b, 0, 0, 50, 50, kBlue);    // all of b, over a's lower right
    fill(a, 25, 25, 20, 20, kGreen); // inside a's first fill, over b
    fill(a, 0, 0, 10, 10, kGreen);   // inside it too, where b never drew
    PaintPendingWindows();
    EXPECT_EQ(GetScreenPixel(&m_host, 40, 40), kGreen); // a's second fill, over b
    EXPECT_EQ(GetScreenPixel(&m_host, 58, 58), kBlue);  // b over a's first fill
    EXPECT_EQ(GetScreenPixel(&m_host, 12, 12), kGreen);
    EXPECT_EQ(GetScreenPixel(&m_host, 25, 12), kRed);
    EXPECT_EQ(GetScreenPixel(&m_host, 70, 70), kBlue);

    // b draws alone: a's pixels beside it stay as they were shown.
    fill(b, 0, 0, 5, 5, kRed);
    EXPECT_EQ(GetScreenPixel(&m_host, 31, 31), kRed); // read before the pass: shown at once
    EXPECT_EQ(GetScreenPixel(&m_host, 40, 40), kGreen);
}

TEST_F(Windows, ChildrenShowOnTheScreenInZOrderAndCutToTheParent)
{
    CRecorderWnd lower;
    CRecorderWnd upper;
    lower.color = RGB(0, 0, 255);
    upper.color = RGB(0, 255, 0);
    ASSERT_TRUE(lower.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, &m_host, 1));
    ASSERT_TRUE(upper.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{40, 40, 90, 90}, &m_host, 2));
    // Raise the lower one: it is painted after the other and shows in the
    // overlap.
    lower.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // The windows overlap from 40 to 59 on both axes. (45, 45) lies in both and shows the raised
    // one, while (80, 80) lies in the upper one only.
    EXPECT_EQ(GetScreenPixel(&m_host, 45, 45), RGB(0, 0, 255));
    EXPECT_EQ(GetScreenPixel(&m_host, 80, 80), RGB(0, 255, 0));
    EXPECT_EQ(GetScreenPixel(&m_host, 5, 5), RGB(200, 0, 0)); // the host's own paint
    // Window coordinates of GetScreenPixel start at the window's corner.
    EXPECT_EQ(GetScreenPixel(&upper, 0, 0), RGB(0, 0, 255));
    // The far corner, at (89, 89) of the host, lies outside the overlap and keeps the window's own
    // colour.
    EXPECT_EQ(GetScreenPixel(&upper, 49, 49), RGB(0, 255, 0));

    // A child hanging over its parent's edge is cut there.
    CRecorderWnd over;
    over.color = RGB(9, 9, 9);
    ASSERT_TRUE(over.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{280, 180, 340, 240}, &m_host, 3));
    Pump();
    // The last pixel of the 300x200 host is still covered by the child, which starts at (280,
    // 180).
    EXPECT_EQ(GetScreenPixel(&m_host, 299, 199), RGB(9, 9, 9));
    // This is (305, 205) in the host, beyond its edge, so the child has no pixel on the screen
    // there.
    EXPECT_EQ(GetScreenPixel(&over, 25, 25), CLR_INVALID);

    // Hiding a window shows what lies under it again.
    upper.ShowWindow(SW_HIDE);
    Pump();
    EXPECT_EQ(GetScreenPixel(&m_host, 80, 80), RGB(200, 0, 0));
    // A hidden window has no screen image, even at points inside its rectangle.
    EXPECT_EQ(GetScreenPixel(&upper, 45, 45), CLR_INVALID);
}

// A picture of windows is the smallest block of the screen that holds them
// all, pixel for pixel as shown; a window that does not show gives none.
TEST_F(Windows, APictureOfWindowsIsTheScreenBlockThatHoldsThem)
{
    CRecorderWnd left;
    CRecorderWnd right;
    left.color = RGB(0, 0, 255);
    right.color = RGB(0, 255, 0);
    ASSERT_TRUE(left.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 20, 40, 50}, &m_host, 1));
    ASSERT_TRUE(right.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{60, 30, 100, 70}, &m_host, 2));
    Pump();
    std::string png;
    ASSERT_TRUE(RenderWindowsPng({&left, &right}, &png));
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
    ASSERT_EQ(image.width(), 90);
    ASSERT_EQ(image.height(), 50);
    const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xffffff; };
    EXPECT_EQ(at(0, 0), 0x0000ffu);   // left's corner
    EXPECT_EQ(at(89, 49), 0x00ff00u); // right's far corner
    EXPECT_EQ(at(40, 5), 0xc80000u);  // the host between them
    EXPECT_EQ(at(60, 0), 0xc80000u);  // above right, beside left

    right.ShowWindow(SW_HIDE);
    Pump();
    EXPECT_FALSE(RenderWindowsPng({&left, &right}, &png));
    EXPECT_TRUE(png.empty());
}

TEST_F(Windows, BordersAreDrawnAroundTheClientArea)
{
    CRecorderWnd w;
    w.color = RGB(0, 0, 0);
    ASSERT_TRUE(w.CreateEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE,
                           RECT{10, 10, 40, 40}, &m_host, 1));
    Pump();
    // The window DC counts from the window's corner, so the border can be read; a client DC would
    // start at (3, 3) of it.
    CDC* pDC = w.GetWindowDC();
    EXPECT_EQ(pDC->GetPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pDC->GetPixel(29, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The static edge takes pixel 0 and the client edge pixels 1 and 2, so this is the innermost
    // border pixel. The client area runs from 3 to 26 in the 30-pixel window, and the border
    // resumes at 27.
    EXPECT_EQ(pDC->GetPixel(2, 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pDC->GetPixel(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(pDC->GetPixel(26, 26), RGB(0, 0, 0));
    EXPECT_EQ(pDC->GetPixel(27, 27), GetSysColor(COLOR_3DLIGHT));
    w.ReleaseDC(pDC);
    EXPECT_EQ(GetScreenPixel(&w, 0, 0), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(Windows, DestroyedWindowsDropTheirMessages)
{
    // Made on the heap so that the object can be deleted while a message for it is still in the
    // queue.
    auto* w = new CRecorderWnd;
    ASSERT_TRUE(w->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &m_host, 1));
    CRecorderWnd grandchild;
    ASSERT_TRUE(grandchild.CreateEx(0, nullptr, nullptr, WS_CHILD, RECT{0, 0, 5, 5}, w, 2));
    // Copied because the handle is still needed after the object is gone.
    const HWND h = w->m_hWnd;
    EXPECT_TRUE(::PostMessage(h, WM_BASE_ONLY, 1, 0));
    EXPECT_TRUE(w->DestroyWindow());
    // The destroy message is handled inside DestroyWindow, and the C++ object lives on until the
    // delete, so its log can still be read.
    EXPECT_EQ(w->log.back(), "destroy");
    EXPECT_EQ(grandchild.m_hWnd, nullptr); // destroyed with its parent
    EXPECT_EQ(grandchild.log.back(), "destroy");
    delete w;
    Pump(); // the queued post is dropped, not delivered to freed memory
    // The handler would have answered 7; 0 means that the old handle reaches no window. Sending
    // and posting to it fail quietly instead of crashing.
    EXPECT_EQ(::SendMessage(h, WM_BASE_ONLY, 1, 0), 0);
    EXPECT_FALSE(::PostMessage(h, WM_BASE_ONLY, 1, 0));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(m_host.GetDlgItem(1), nullptr);
}

TEST_F(Windows, MoveWindowResizesTheClientAreaAndPaintsAgain)
{
    CRecorderWnd w;
    ASSERT_TRUE(w.CreateEx(WS_EX_STATICEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &m_host, 1));
    Pump();
    w.log.clear();
    // The arguments are position and then size, border included: 40x30 less one pixel on each side
    // gives the 38x28 checked below.
    w.MoveWindow(50, 60, 40, 30);
    Pump();
    RECT rc;
    w.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 38);
    EXPECT_EQ(rc.bottom, 28);
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));
    EXPECT_EQ(GetScreenPixel(&m_host, 5, 5), RGB(200, 0, 0)); // the old place shows the host again
    // Counted from the window's new corner, this is (70, 80) in the host. Host and child paint the
    // same red, so the border pixel checked next is what tells the moved window apart.
    EXPECT_EQ(GetScreenPixel(&w, 20, 20), RGB(200, 0, 0));
    EXPECT_EQ(GetScreenPixel(&w, 0, 0), GetSysColor(COLOR_BTNSHADOW));
}

} // namespace
