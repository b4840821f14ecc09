// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/WindowWidget.h"

#include "platform/core/Messages.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageLoop.h"

#include "platform/wnd/WindowTypes.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

// Rows of the screen image put on the widget at a time (see paintEvent).
constexpr int kBandRows = 64;

// Sees the X events Qt reads and picks out the destruction of a top-level
// window's native window, which Qt itself does not pass on.
class COutsideDestroyFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t" || message == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* host = dynamic_cast<CWindowWidget*>(w);
                host != nullptr && host->internalWinId() == static_cast<WId>(destroyed->window))
                host->DestroyedFromOutside();
        return false;
    }
};

} // namespace

CWindowWidget::CWindowWidget(CWnd* pWnd) : m_pWnd(pWnd)
{
    // Every pixel comes from the screen image, so Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void CWindowWidget::FitTo(int w, int h, bool bResizable)
{
    if (!bResizable) {
        setFixedSize(w, h);
        return;
    }
    // The window's own smallest size, else a little room for the frame.
    MINMAXINFO mmi{};
    if (m_pWnd != nullptr && m_pWnd->m_hWnd != nullptr)
        m_pWnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    setMinimumSize(mmi.ptMinTrackSize.x > 0 ? mmi.ptMinTrackSize.x : std::min(w, 200),
                   mmi.ptMinTrackSize.y > 0 ? mmi.ptMinTrackSize.y : std::min(h, 150));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (width() != w || height() != h)
        resize(w, h);
}

void CWindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pWnd == nullptr || m_pWnd->m_hWnd == nullptr || !(m_pWnd->m_dwStyle & WS_THICKFRAME))
        return;
    const RECT rc = m_pWnd->m_rcWindow;
    const QSize size = event->size();
    if (size.width() != rc.right - rc.left || size.height() != rc.bottom - rc.top)
        m_pWnd->MoveWindow(rc.left, rc.top, size.width(), size.height(), TRUE);
}

void CWindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    SendMouse(WM_MOUSEMOVE, event);
}

void CWindowWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    LeaveHovered();
}

void CWindowWidget::LeaveHovered()
{
    const HWND hLeft = m_hHovered;
    m_hHovered = nullptr;
    if (CWnd* pLeft = hLeft != nullptr ? CWnd::FromHandle(hLeft) : nullptr)
        pLeft->SendMessage(WM_MOUSELEAVE, 0, 0);
}

void CWindowWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        SendMouse(WM_LBUTTONDOWN, event);
    else if (event->button() == Qt::RightButton)
        SendMouse(WM_RBUTTONDOWN, event);
}

void CWindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        SendMouse(WM_LBUTTONUP, event);
}

void CWindowWidget::SendMouse(unsigned int uMsg, QMouseEvent* event)
{
    if (m_pWnd == nullptr || m_pWnd->m_hWnd == nullptr)
        return;
    // Screen coordinates are the top-level windows' rectangles'.
    POINT pt{m_pWnd->m_rcWindow.left + event->position().toPoint().x(),
             m_pWnd->m_rcWindow.top + event->position().toPoint().y()};
    CWnd* pHit = m_pWnd;
    for (bool bDeeper = true; bDeeper;) {
        bDeeper = false;
        // The top of the z-order is the last child.
        for (auto it = pHit->m_children.rbegin(); it != pHit->m_children.rend(); ++it) {
            CWnd* pChild = *it;
            RECT rc;
            pChild->GetWindowRect(&rc);
            if (pChild->IsWindowVisible() && pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) {
                pHit = pChild;
                bDeeper = true;
                break;
            }
        }
    }
    if (uMsg == WM_MOUSEMOVE && pHit->m_hWnd != m_hHovered) {
        const HWND hHit = pHit->m_hWnd;
        LeaveHovered();
        // The window may have gone while it was told.
        pHit = CWnd::FromHandle(hHit);
        if (pHit == nullptr)
            return;
        m_hHovered = hHit;
    }
    POINT client = pt;
    pHit->ScreenToClient(&client);
    const WPARAM keys = (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
    pHit->SendMessage(uMsg, keys, static_cast<LPARAM>((client.x & 0xFFFF) | ((client.y & 0xFFFF) << 16)));
}

void CWindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_pWnd == nullptr || !m_pWnd->m_pScreen) {
        painter.fillRect(event->rect(), QColor(240, 240, 240));
        return;
    }
    CPixelSurface& screen = *m_pWnd->m_pScreen;
    const QImage image(reinterpret_cast<const uchar*>(screen.Bits()), screen.Width(), screen.Height(),
                       static_cast<qsizetype>(screen.Width()) * 4, QImage::Format_RGB32);
    // A window manager may make the widget larger than the window: the rest
    // shows the button face.
    const QRect inside = image.rect();
    for (const QRect& r : event->region()) {
        if (!inside.contains(r))
            painter.fillRect(r, QColor(240, 240, 240));
        const QRect shown = r.intersected(inside);
        // In bands of rows: Qt's painter hands a taller block to its thread
        // pool, whose wake-ups cost more than the copy they share out.
        for (int top = shown.top(); top <= shown.bottom(); top += kBandRows) {
            const QRect band(shown.left(), top, shown.width(), std::min(kBandRows, shown.bottom() + 1 - top));
            painter.drawImage(band, image, band);
        }
    }
}

void CWindowWidget::closeEvent(QCloseEvent* event)
{
    // The window decides: its WM_CLOSE handling destroys it (or not).
    event->ignore();
    if (m_pWnd != nullptr)
        ::PostMessage(m_pWnd->m_hWnd, WM_CLOSE, 0, 0);
}

void CWindowWidget::WatchForOutsideDestroy()
{
    static COutsideDestroyFilter* filter = nullptr;
    if (filter != nullptr || QCoreApplication::instance() == nullptr ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    filter = new COutsideDestroyFilter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

void CWindowWidget::DestroyedFromOutside()
{
    // Our own destruction of a window forgets it first, so this is another
    // client's doing.
    if (m_pWnd == nullptr || m_bNativeGone)
        return;
    m_bNativeGone = true;
    // Handled with the posted messages, outside Qt's reading of the display.
    const HWND hWnd = m_pWnd->m_hWnd;
    PostToUiThread([hWnd] {
        if (CWnd* pWnd = CWnd::FromHandle(hWnd))
            pWnd->DestroyWindow();
        if (TopLevelWindowCount() == 0)
            PostQuitMessage(0);
    });
}
