// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CScrollBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace {

// A scroll bar that reports instead of moving: each action becomes an SB_
// code to the owner, which sets the position.
class CScrollBarWidget : public QScrollBar {
  public:
    // Keeps the handle rather than the control object, because another object may take the control
    // over.
    CScrollBarWidget(Qt::Orientation o, QWidget* parent, HWND hWnd) : QScrollBar(o, parent), m_hWnd(hWnd)
    {
        // Without tracking, a drag moves the slider position but not value(), so the old position
        // holds until the thumb is let go.
        setTracking(false);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
        connect(this, &QAbstractSlider::sliderMoved, this, [this](int pos) { Send(SB_THUMBTRACK, pos); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            Send(SB_THUMBPOSITION, sliderPosition());
            m_bActed = true;
        });
    }

    // Sends synchronously, so the owner's SetScrollPos may run before this returns. While
    // notifications are locked out the message is dropped, not queued. The position has 16 bits:
    // -5 arrives as 65531, and the receiver must read it as a signed short.
    void Send(UINT nCode, int nPos = 0)
    {
        const bool horz = orientation() == Qt::Horizontal;
        if (auto* self = dynamic_cast<CScrollBar*>(CWnd::FromHandle(m_hWnd))) {
            CWnd* pParent = self->GetParent();
            if (pParent != nullptr && !pParent->NotificationsLockedOut())
                pParent->SendMessage(horz ? WM_HSCROLL : WM_VSCROLL,
                                     MAKEWPARAM(static_cast<WORD>(nCode), static_cast<WORD>(nPos)),
                                     reinterpret_cast<LPARAM>(m_hWnd));
        }
    }

  protected:
    // The listed keys do not reach QScrollBar, so they move nothing by themselves. The LEFT and
    // RIGHT codes have the same values as the UP and DOWN ones and so serve vertical bars too.
    void keyPressEvent(QKeyEvent* e) override
    {
        UINT code;
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            code = SB_LINELEFT;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            code = SB_LINERIGHT;
            break;
        case Qt::Key_PageUp:
            code = SB_PAGELEFT;
            break;
        case Qt::Key_PageDown:
            code = SB_PAGERIGHT;
            break;
        case Qt::Key_Home:
            code = SB_LEFT;
            break;
        case Qt::Key_End:
            code = SB_RIGHT;
            break;
        default:
            QScrollBar::keyPressEvent(e);
            return;
        }
        e->accept();
        // Noted before sending, so that the key's release ends the scroll with SB_ENDSCROLL.
        m_bActed = true;
        Send(code);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        QScrollBar::keyReleaseEvent(e);
        EndScroll();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The base class goes first: it emits sliderReleased, so SB_THUMBPOSITION is sent before
        // SB_ENDSCROLL.
        QScrollBar::mouseReleaseEvent(e);
        EndScroll();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const QPoint d = e->angleDelta();
        const int delta = d.y() != 0 ? d.y() : d.x();
        // A wheel notch is 120 units: 240 gives two line steps, while 60 gives none and leaves the
        // event to the parent widget.
        const int notches = delta / 120;
        if (notches == 0) {
            e->ignore();
            return;
        }
        e->accept();
        for (int i = 0; i < std::abs(notches); ++i)
            Send(notches > 0 ? SB_LINELEFT : SB_LINERIGHT);
        // No release follows a wheel turn, so the end is sent here, once for all its notches.
        Send(SB_ENDSCROLL);
    }

  private:
    // Qt emits actionTriggered after it has moved the slider position but before it copies that to
    // the value. Setting the position back at this moment therefore cancels the step.
    void OnAction(int action)
    {
        // Drags are reported through sliderMoved; handling SliderMove too would report them twice.
        if (action == SliderMove || action == SliderNoAction)
            return;
        // Undo the bar's own step: the owner decides the new position.
        setSliderPosition(value());
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case SliderSingleStepSub:
            code = SB_LINELEFT;
            break;
        case SliderSingleStepAdd:
            code = SB_LINERIGHT;
            break;
        case SliderPageStepSub:
            code = SB_PAGELEFT;
            break;
        case SliderPageStepAdd:
            code = SB_PAGERIGHT;
            break;
        case SliderToMinimum:
            code = SB_LEFT;
            break;
        case SliderToMaximum:
            code = SB_RIGHT;
            break;
        default:
            return;
        }
        m_bActed = true;
        Send(code);
    }
    void EndScroll()
    {
        // A release that follows no scroll action, such as that of the Tab key, sends nothing.
        if (m_bActed) {
            m_bActed = false;
            Send(SB_ENDSCROLL);
        }
    }

    HWND m_hWnd;
    bool m_bActed = false;
};

// Null while the control has no widget; the getters then answer 0 and the setters do nothing.
QScrollBar* Bar(const CScrollBar* p)
{
    return qobject_cast<QScrollBar*>(p->GetControlWidget());
}

} // namespace

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("ScrollBar", "", dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CScrollBar::CreateWidget(QWidget* pHost)
{
    auto* bar = new CScrollBarWidget((GetStyle() & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, pHost, m_hWnd);
    // A scroll bar control takes the focus when clicked (and by Tab with
    // WS_TABSTOP), so that its keys reach it; Qt's bars leave it alone.
    bar->setFocusPolicy(Qt::StrongFocus);
    // The range and steps that hold until the owner sets its own.
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    return bar;
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL /*bRedraw*/)
{
    if (QScrollBar* bar = Bar(this)) {
        // Signals are blocked so that the owner's own change does not come back to it as a
        // notification.
        const QSignalBlocker block(bar);
        // Ends given in reverse are swapped: (100, 0) becomes 0 to 100. Qt then pulls the position
        // into the new range.
        bar->setRange(std::min(nMinPos, nMaxPos), std::max(nMinPos, nMaxPos));
        // The thumb's size only: a tenth of the range.
        bar->setPageStep(std::max(1, (bar->maximum() - bar->minimum()) / 10));
    }
}

void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
{
    QScrollBar* bar = Bar(this);
    if (lpMinPos != nullptr)
        *lpMinPos = bar != nullptr ? bar->minimum() : 0;
    if (lpMaxPos != nullptr)
        *lpMaxPos = bar != nullptr ? bar->maximum() : 0;
}

int CScrollBar::SetScrollPos(int nPos, BOOL /*bRedraw*/)
{
    QScrollBar* bar = Bar(this);
    if (bar == nullptr)
        return 0;
    const int old = bar->value();
    const QSignalBlocker block(bar);
    // Qt limits the value to the range: 150 in 0 to 100 becomes 100. The slider position must
    // match it, because Qt copies that position to the value once an actionTriggered handler
    // returns.
    bar->setValue(nPos);
    bar->setSliderPosition(bar->value());
    return old;
}

int CScrollBar::GetScrollPos() const
{
    QScrollBar* bar = Bar(this);
    return bar != nullptr ? bar->value() : 0;
}
