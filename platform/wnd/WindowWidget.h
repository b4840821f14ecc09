// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt widget that shows a top-level CWnd on the desktop: it puts the
// window's screen image (its own pixels with its children's drawn over them)
// on the screen and turns the window manager's close request into WM_CLOSE.
// When another client of the X display destroys its native window, the CWnd
// is destroyed too (its WM_DESTROY handling stops what it runs), and when it
// was the last top-level window the message loop ends. Internal to
// platform/; CWnd creates one for each top-level window, the message loop
// calls WatchForOutsideDestroy once.
#pragma once

#include "platform/core/WinTypes.h"

#include <QWidget>

class CWnd;

class CWindowWidget : public QWidget {
  public:
    explicit CWindowWidget(CWnd* pWnd);
    // The widget's size for a window of w × h: fixed, or (WS_THICKFRAME)
    // that size with the user free to drag it larger or smaller.
    void FitTo(int w, int h, bool bResizable);
    // The window is going away: show nothing more from it.
    void Forget() { m_pWnd = nullptr; }
    // Whether another client destroyed the native window: there is nothing
    // left to hide on the display.
    bool NativeWindowGone() const { return m_bNativeGone; }

    // Starts watching the X display (when Qt runs on one) for top-level
    // windows destroyed by other clients.
    static void WatchForOutsideDestroy();
    // Called by that watch: another client destroyed the native window.
    void DestroyedFromOutside();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A resizable window follows the size the window manager gives it.
    void resizeEvent(QResizeEvent* event) override;
    // The pointer over our own drawn windows: WM_MOUSEMOVE to the topmost
    // visible one under it, in its client coordinates, and the left and
    // right buttons as WM_LBUTTONDOWN/UP and WM_RBUTTONDOWN.
    void mouseMoveEvent(QMouseEvent* event) override;
    // The pointer left the top-level window: WM_MOUSELEAVE to the window it
    // was over (as when it moves from one of our windows to another).
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void SendMouse(unsigned int uMsg, QMouseEvent* event);

    // Tells the window the pointer was over that it left, if it still
    // exists, and forgets it.
    void LeaveHovered();

    CWnd* m_pWnd;
    bool m_bNativeGone = false;
    HWND m_hHovered = nullptr; // the window the last WM_MOUSEMOVE went to
};
