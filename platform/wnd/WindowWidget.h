// The Qt widget that shows a top-level CWnd on the desktop: it puts the
// window's screen image (its own pixels with its children's drawn over them)
// on the screen and turns the window manager's close request into WM_CLOSE.
// Internal to platform/; CWnd creates one for each top-level window.
#pragma once

#include <QWidget>

class CWnd;

class CWindowWidget : public QWidget {
  public:
    explicit CWindowWidget(CWnd* pWnd);
    // The window is going away: show nothing more from it.
    void Forget() { m_pWnd = nullptr; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    CWnd* m_pWnd;
};
