#include "platform/wnd/WindowWidget.h"

#include "platform/wnd/CWnd.h"
#include "platform/gdi/PixelSurface.h"

#include <QCloseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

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
