// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer moves and frame resizing of top-level windows: WM_MOUSEMOVE reaches
// the topmost window under the pointer in its own client coordinates, and a
// window with WS_THICKFRAME takes the size its widget is given while others
// keep theirs.
#include "platform/wnd/CWnd.h"
#include "platform/wnd/WindowTypes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CPointerWnd : public CWnd {
  public:
    static const CMessageMap* GetThisMessageMap()
    {
        // Both tables are static because the function hands out a pointer to the map, which must
        // stay valid after the return. The map also names CWnd's own map function as its base.
        static const CMessageMapEntry entries[] = {
            MapMessage<WM_MOUSEMOVE, &CPointerWnd::OnMouseMove>(),
            MapMessage<WM_MOUSELEAVE, &CPointerWnd::OnMouseLeave>(),
            MapMessage<WM_SIZE, &CPointerWnd::OnSize>(),
        };
        static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
        return &map;
    }
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    LRESULT OnMouseMove(WPARAM, LPARAM l)
    {
        // Each half of the LPARAM goes through short to keep its sign: a low word of 0xFFFB prints
        // as -5, not 65531.
        log.push_back(name + " " + std::to_string(static_cast<short>(l & 0xFFFF)) + "," +
                      std::to_string(static_cast<short>((l >> 16) & 0xFFFF)));
        return 0;
    }
    LRESULT OnMouseLeave(WPARAM, LPARAM)
    {
        // Off by default, so a test that only lists moves need not account for the leaves that
        // occur between them.
        if (logLeaves)
            log.push_back(name + " left");
        return 0;
    }
    void OnSize(UINT, int cx, int cy)
    {
        log.push_back(name + " size " + std::to_string(cx) + "x" + std::to_string(cy));
    }

    std::string name;
    // Held by reference, so the vector has to outlive the window; the tests declare it first for
    // that reason.
    std::vector<std::string>& log;
    bool logLeaves = false;
    explicit CPointerWnd(std::vector<std::string>& l, const char* psz) : name(psz), log(l) {}
};

// Takes a position in w's own coordinates and derives the global one from it. sendEvent delivers
// before it returns, so the log can be read straight after the call.
void MoveTo(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(WndPointer, MouseMoveGoesToTheTopmostWindowUnderThePointer)
{
    std::vector<std::string> log;
    CPointerWnd top(log, "top"), a(log, "a"), b(log, "b"), hidden(log, "hidden");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "pointer", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
    ASSERT_TRUE(a.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 130}, &top, 1));
    ASSERT_TRUE(b.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, &a, 2));
    // Over b, but not shown: it takes nothing.
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, nullptr, WS_CHILD, RECT{0, 0, 300, 200}, &top, 3));
    QWidget* w = top.GetHostWidget();
    ASSERT_NE(w, nullptr);
    // Drops whatever creation logged, such as sizes, so that only the moves below are compared.
    log.clear();
    // a starts at (20, 30) in top and b at (10, 10) in a, which puts b's origin at (30, 40) in
    // top: 40 - 30 and 50 - 40 give 10,10.
    MoveTo(w, 40, 50); // b's (10, 10)
    MoveTo(w, 25, 35); // a's (5, 5), outside b
    MoveTo(w, 200, 5); // the top-level's own
    EXPECT_EQ(log, (std::vector<std::string>{"b 10,10", "a 5,5", "top 200,5"}));
}

TEST(WndPointer, AWindowThePointerLeavesIsToldOnce)
{
    std::vector<std::string> log;
    CPointerWnd top(log, "top"), a(log, "a"), b(log, "b");
    ASSERT_TRUE(top.CreateEx(0, nullptr, "pointer", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
    ASSERT_TRUE(a.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 130}, &top, 1));
    ASSERT_TRUE(b.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, &a, 2));
    // top reports leaves too, so the exact comparison also fails if it logs one when the pointer
    // goes.
    for (CPointerWnd* p : {&top, &a, &b})
        p->logLeaves = true;
    QWidget* w = top.GetHostWidget();
    ASSERT_NE(w, nullptr);
    log.clear();
    MoveTo(w, 40, 50); // over b
    MoveTo(w, 41, 51); // still over b: nothing left
    MoveTo(w, 25, 35); // from b to a
    // Sent by hand, since the synthetic moves never take a real pointer out of the widget.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave); // out of the top-level window
    QApplication::sendEvent(w, &leave); // and nothing more to tell
    EXPECT_EQ(log, (std::vector<std::string>{"b 10,10", "b 11,11", "b left", "a 5,5", "a left"}));
}

TEST(WndPointer, OnlyAThickFrameFollowsItsWidgetsSize)
{
    std::vector<std::string> log;
    CPointerWnd fixed(log, "fixed"), sizable(log, "sizable");
    ASSERT_TRUE(fixed.CreateEx(0, nullptr, "fixed", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    ASSERT_TRUE(
        sizable.CreateEx(0, nullptr, "sizable", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    log.clear();
    // The fixed window must log nothing here and have its widget back at 300 wide, while the
    // sizable one logs its new size exactly once.
    fixed.GetHostWidget()->resize(500, 400);
    sizable.GetHostWidget()->resize(500, 400);
    RECT rc;
    fixed.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(fixed.GetHostWidget()->width(), 300);
    sizable.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 500);
    EXPECT_EQ(rc.bottom - rc.top, 400);
    EXPECT_EQ(log, (std::vector<std::string>{"sizable size 500x400"}));
    // The program's own sizing reaches the widget the other way.
    sizable.MoveWindow(0, 0, 420, 260);
    // MoveWindow takes a position, then a width and height, so the widget should now measure 420
    // by 260.
    EXPECT_EQ(sizable.GetHostWidget()->width(), 420);
    EXPECT_EQ(sizable.GetHostWidget()->height(), 260);
}

} // namespace
