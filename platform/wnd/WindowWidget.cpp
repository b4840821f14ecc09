#include "platform/wnd/WindowWidget.h"

#include "platform/core/Messages.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageLoop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <xcb/xcb.h>

namespace {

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
        if (!shown.isEmpty())
            painter.drawImage(shown, image, shown);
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
