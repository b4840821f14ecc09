// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CSliderCtrl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A trackbar: moves by its own steps, then tells the owner with a TB_ code.
class CTrackbarWidget : public QSlider {
  public:
    // The owner is found through the handle at each message, so the widget holds no pointer to a
    // control object that may be replaced.
    CTrackbarWidget(Qt::Orientation o, QWidget* parent, HWND hWnd) : QSlider(o, parent), m_hWnd(hWnd)
    {
        // With tracking the value follows the knob during a drag, so GetPos is already right when
        // the owner handles TB_THUMBTRACK.
        setTracking(true);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
        // Emitted from within the base class's mouse release handling, so TB_THUMBPOSITION goes
        // out before EndTrack sends TB_ENDTRACK.
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            Send(TB_THUMBPOSITION, value());
            m_bActed = true;
        });
    }

    // The page size follows the range (a fifth of it) until it is set.
    bool m_bPageSet = false;

    // The code is the low word and the position the high word, cut to 16 bits. Only the thumb
    // codes carry a position; for the others it is 0 and the owner asks GetPos.
    void Send(UINT nCode, int nPos = 0)
    {
        const bool vert = orientation() == Qt::Vertical;
        if (auto* self = dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(m_hWnd))) {
            CWnd* pParent = self->GetParent();
            if (pParent != nullptr && !pParent->NotificationsLockedOut())
                pParent->SendMessage(vert ? WM_VSCROLL : WM_HSCROLL,
                                     MAKEWPARAM(static_cast<WORD>(nCode), static_cast<WORD>(nPos)),
                                     reinterpret_cast<LPARAM>(m_hWnd));
        }
    }

    // Moves without telling anyone: with tracking on, setting the slider position would otherwise
    // trigger OnAction again. Qt limits the value, so callers may pass a position beyond the ends:
    // 98 plus a page of 20 in 0 to 100 stops at 100.
    void MoveTo(int nPos)
    {
        const QSignalBlocker block(this);
        setValue(nPos);
        setSliderPosition(value());
    }

    // How far the knob stands from the bottom (vertical) or the left
    // (horizontal) end, in percent: what a screen reader announces, whatever
    // range the owner works in.
    double Percent() const
    {
        // An empty range would divide by zero.
        if (maximum() == minimum())
            return 0;
        // A vertical trackbar has its minimum at the top, so the distance from the bottom is
        // counted from the maximum: value 10 in 0 to 50 is 40 of 50, or 80 percent. Horizontally
        // the same value is 20 percent.
        const int fromStart = orientation() == Qt::Vertical ? maximum() - value() : value() - minimum();
        return 100.0 * fromStart / (maximum() - minimum());
    }
    // Moves the knob there as the user would and tells the owner.
    void MoveToPercent(double percent)
    {
        const double p = std::clamp(percent, 0.0, 100.0) / 100.0;
        // Rounded to the nearest position, so the percentage read back may differ: 30 percent of 0
        // to 8 is 2.4, becomes 2, and reads as 25.
        const int fromStart = static_cast<int>(std::lround(p * (maximum() - minimum())));
        MoveTo(orientation() == Qt::Vertical ? maximum() - fromStart : minimum() + fromStart);
        // The same closing pair as after a drag, with the position really reached rather than the
        // one asked for.
        Send(TB_THUMBPOSITION, value());
        Send(TB_ENDTRACK);
    }

  protected:
    // The knob keeps clear of the control's ends, as the original platform's
    // channel does, by a line of the control's text: a group box's frame
    // drawn across the control's end (the frame runs below its title) then
    // stays above the knob at that end. The style's clicks and drags follow
    // the same rectangle.
    void initStyleOption(QStyleOptionSlider* option) const override
    {
        QSlider::initStyleOption(option);
        const int length = orientation() == Qt::Vertical ? height() : width();
        // At most a quarter of the length is taken at each end, so half always remains for the
        // channel. With a text line of 16 pixels, a length of 100 loses 16 at each end and a
        // length of 40 loses 10.
        const int inset = std::min(fontMetrics().height(), length / 4);
        if (orientation() == Qt::Vertical)
            option->rect.adjust(0, inset, 0, -inset);
        else
            option->rect.adjust(inset, 0, -inset, 0);
    }
    void paintEvent(QPaintEvent* /*e*/) override
    {
        QPainter p(this);
        QStyleOptionSlider opt;
        // This is the override above, so the rectangle is already inset.
        initStyleOption(&opt);
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        if (tickPosition() != NoTicks)
            opt.subControls |= QStyle::SC_SliderTickmarks;
        // Styles place tick marks from the widget's corner whatever the
        // rectangle: draw as if the inset rectangle were the whole widget.
        p.translate(opt.rect.topLeft());
        // The painter's shift already carries the offset; leaving it in the rectangle would count
        // it twice.
        opt.rect.moveTo(0, 0);
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
    // Up and Left lower the value, which on a vertical trackbar moves the knob up. Handling the
    // keys here keeps that direction independent of Qt's own key handling.
    void keyPressEvent(QKeyEvent* e) override
    {
        UINT code;
        int pos = value();
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            code = TB_LINEUP;
            // The result may lie outside the range; MoveTo limits it.
            pos -= singleStep();
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            code = TB_LINEDOWN;
            pos += singleStep();
            break;
        case Qt::Key_PageUp:
            code = TB_PAGEUP;
            pos -= pageStep();
            break;
        case Qt::Key_PageDown:
            code = TB_PAGEDOWN;
            pos += pageStep();
            break;
        case Qt::Key_Home:
            code = TB_TOP;
            pos = minimum();
            break;
        case Qt::Key_End:
            code = TB_BOTTOM;
            pos = maximum();
            break;
        default:
            QSlider::keyPressEvent(e);
            return;
        }
        e->accept();
        // Moved before the owner is told, so that GetPos in its handler gives the new position.
        MoveTo(pos);
        m_bActed = true;
        Send(code);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        QSlider::keyReleaseEvent(e);
        // Ends the track only if a handled key or a mouse action came before.
        EndTrack();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QSlider::mouseReleaseEvent(e);
        EndTrack();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const QPoint d = e->angleDelta();
        // One notch is 120 units, and the horizontal angle counts only when the vertical one is
        // zero.
        const int notches = (d.y() != 0 ? d.y() : d.x()) / 120;
        if (notches == 0) {
            e->ignore();
            return;
        }
        e->accept();
        // Away from the user is towards the minimum (the top).
        for (int i = 0; i < std::abs(notches); ++i) {
            // Each notch moves and reports by itself: from 10 with a line of 1, two notches go to
            // 9 and then 8, with a TB_LINEUP after each. The value is read anew every time, so a
            // SetPos by the owner in between is respected.
            MoveTo(value() + (notches > 0 ? -singleStep() : singleStep()));
            Send(notches > 0 ? TB_LINEUP : TB_LINEDOWN);
        }
        // A wheel turn has no release event to end it.
        Send(TB_ENDTRACK);
    }

  private:
    // Runs before Qt copies the slider position to the value. MoveTo keeps the two equal, so a
    // SetPos made by the owner while it handles the message survives that copy.
    void OnAction(int action)
    {
        if (action == SliderNoAction)
            return;
        // The bar has moved its slider; make it the value before telling.
        MoveTo(sliderPosition());
        UINT code;
        switch (action) {
        // Leaves m_bActed alone: the sliderReleased handler sets it when the drag ends.
        case SliderMove:
            Send(TB_THUMBTRACK, value());
            return;
        case SliderSingleStepSub:
            code = TB_LINEUP;
            break;
        case SliderSingleStepAdd:
            code = TB_LINEDOWN;
            break;
        case SliderPageStepSub:
            code = TB_PAGEUP;
            break;
        case SliderPageStepAdd:
            code = TB_PAGEDOWN;
            break;
        case SliderToMinimum:
            code = TB_TOP;
            break;
        case SliderToMaximum:
            code = TB_BOTTOM;
            break;
        default:
            return;
        }
        m_bActed = true;
        Send(code);
    }
    void EndTrack()
    {
        if (m_bActed) {
            // Cleared before sending, so one action is ended by one TB_ENDTRACK.
            m_bActed = false;
            Send(TB_ENDTRACK);
        }
    }

    HWND m_hWnd;
    bool m_bActed = false;
};

// What screen readers get of a trackbar: its value in percent (see
// CTrackbarWidget::Percent), 0 to 100.
class CTrackbarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit CTrackbarAccessible(CTrackbarWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}

    // Qt reaches the value interface through this call only. The cast matters because the result
    // is a void pointer: it must point at the second base class, not at the start of the object.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        // Rounded for speech: 42.6 is read as "43%", while currentValue gives the unrounded
        // number.
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(std::lround(Track()->Percent()));
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Track()->Percent(); }
    // Goes through MoveToPercent, so the owner hears of a change made by assistive software as of
    // one made with the mouse.
    void setCurrentValue(const QVariant& value) override { Track()->MoveToPercent(value.toDouble()); }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override
    {
        // One line step as a share of the range: a step of 1 in 0 to 50 is 2 percent. An empty
        // range gives 0 instead of a division by zero.
        const CTrackbarWidget* t = Track();
        return t->maximum() > t->minimum() ? 100.0 * t->singleStep() / (t->maximum() - t->minimum()) : 0.0;
    }

  private:
    // The static cast holds because the constructor accepts nothing but a CTrackbarWidget.
    CTrackbarWidget* Track() const { return static_cast<CTrackbarWidget*>(widget()); }
};

// Returning null leaves the object to Qt's other factories, so a plain QSlider keeps its usual
// interface.
QAccessibleInterface* TrackbarAccessibleFactory(const QString& className, QObject* object)
{
    // The trackbar widget has no meta-object of its own: it comes as a QSlider.
    if (className == QLatin1String("QSlider"))
        if (auto* t = dynamic_cast<CTrackbarWidget*>(object))
            return new CTrackbarAccessible(t);
    return nullptr;
}

// Null when the control has no widget, which the methods below test before they use it.
CTrackbarWidget* Track(const CSliderCtrl* p)
{
    return dynamic_cast<CTrackbarWidget*>(p->GetControlWidget());
}

// Needed after each range change: 0 to 100 gives a page of 20. Ranges shorter than 5 would give 0,
// so the page is at least 1.
void FollowRange(CTrackbarWidget* t)
{
    if (!t->m_bPageSet)
        t->setPageStep(std::max(1, (t->maximum() - t->minimum()) / 5));
}

} // namespace

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("msctls_trackbar32", "", dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CSliderCtrl::CreateWidget(QWidget* pHost)
{
    const DWORD style = GetStyle();
    const bool vert = (style & TBS_VERT) != 0;
    // Before the first widget is asked for: Qt keeps the interface it made.
    static const bool s_bFactory = (QAccessible::installFactory(TrackbarAccessibleFactory), true);
    (void)s_bFactory;
    auto* t = new CTrackbarWidget(vert ? Qt::Vertical : Qt::Horizontal, pHost, m_hWnd);
    // The original platform puts a vertical trackbar's minimum at the top.
    t->setInvertedAppearance(vert);
    t->setInvertedControls(vert);
    t->setRange(0, 100);
    t->setSingleStep(1);
    FollowRange(t);
    // The first matching style wins, so TBS_NOTICKS overrides the others. On a vertical slider Qt
    // takes TicksAbove as left and TicksBelow as right.
    if (style & TBS_NOTICKS)
        t->setTickPosition(QSlider::NoTicks);
    else if (style & TBS_BOTH)
        t->setTickPosition(QSlider::TicksBothSides);
    else if (style & TBS_LEFT)
        t->setTickPosition(QSlider::TicksAbove);
    else
        t->setTickPosition(QSlider::TicksBelow);
    // With 0 Qt chooses the spacing itself from the line and page steps.
    t->setTickInterval((style & TBS_AUTOTICKS) ? 1 : 0);
    return t;
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL /*bRedraw*/)
{
    if (CTrackbarWidget* t = Track(this)) {
        // A new range can shift the value; the owner gets no notification for a change it made
        // itself.
        const QSignalBlocker block(t);
        // A maximum below the minimum is raised to it: (10, 5) gives 10 to 10. The ends are not
        // swapped.
        t->setRange(nMin, std::max(nMin, nMax));
        FollowRange(t);
    }
}

// A minimum above the present maximum takes it along: 150 on 0 to 100 gives 150 to 150.
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw)
{
    if (CTrackbarWidget* t = Track(this))
        SetRange(nMin, std::max(nMin, t->maximum()), bRedraw);
}

// The mirror case: a maximum below the minimum pulls that down, so 10 on 20 to 100 gives 10 to 10.
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw)
{
    if (CTrackbarWidget* t = Track(this))
        SetRange(std::min(t->minimum(), nMax), nMax, bRedraw);
}

int CSliderCtrl::GetRangeMin() const
{
    CTrackbarWidget* t = Track(this);
    return t != nullptr ? t->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    CTrackbarWidget* t = Track(this);
    return t != nullptr ? t->maximum() : 0;
}

void CSliderCtrl::SetPos(int nPos)
{
    if (CTrackbarWidget* t = Track(this))
        t->MoveTo(nPos);
}

int CSliderCtrl::GetPos() const
{
    CTrackbarWidget* t = Track(this);
    return t != nullptr ? t->value() : 0;
}

// Has an effect only with TBS_AUTOTICKS. A frequency below 1 counts as 1, since 0 would hand the
// spacing back to Qt.
void CSliderCtrl::SetTicFreq(int nFreq)
{
    if (CTrackbarWidget* t = Track(this); t != nullptr && (GetStyle() & TBS_AUTOTICKS))
        t->setTickInterval(std::max(1, nFreq));
}

int CSliderCtrl::SetLineSize(int nSize)
{
    CTrackbarWidget* t = Track(this);
    if (t == nullptr)
        return 0;
    const int old = t->singleStep();
    t->setSingleStep(nSize);
    return old;
}

int CSliderCtrl::GetLineSize() const
{
    CTrackbarWidget* t = Track(this);
    return t != nullptr ? t->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int nSize)
{
    CTrackbarWidget* t = Track(this);
    if (t == nullptr)
        return 0;
    const int old = t->pageStep();
    t->setPageStep(nSize);
    // From now on FollowRange leaves the page alone, so later range changes keep the owner's size.
    t->m_bPageSet = true;
    return old;
}

int CSliderCtrl::GetPageSize() const
{
    CTrackbarWidget* t = Track(this);
    return t != nullptr ? t->pageStep() : 0;
}

// Maps the trackbar messages to the methods above, so that a message and a direct call do the
// same. Everything else goes to the base class.
LRESULT CSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Means a redraw only for the range messages; TBM_SETTICFREQ, for one, carries its frequency
    // in wParam.
    const BOOL bRedraw = wParam != 0 ? TRUE : FALSE;
    switch (message) {
    case TBM_GETPOS:
        return GetPos();
    case TBM_GETRANGEMIN:
        return GetRangeMin();
    case TBM_GETRANGEMAX:
        return GetRangeMax();
    case TBM_SETPOS:
        SetPos(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // Both ends share lParam, the minimum in the low word and the maximum in the high one. The
        // cast to int16_t restores the sign: 0xFFF6 is -10. Ends that do not fit 16 bits need
        // TBM_SETRANGEMIN and TBM_SETRANGEMAX, which use the whole of lParam.
        SetRange(static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam))), bRedraw);
        return 0;
    case TBM_SETRANGEMIN:
        SetRangeMin(static_cast<int>(lParam), bRedraw);
        return 0;
    case TBM_SETRANGEMAX:
        SetRangeMax(static_cast<int>(lParam), bRedraw);
        return 0;
    case TBM_SETTICFREQ:
        SetTicFreq(static_cast<int>(wParam));
        return 0;
    case TBM_SETPAGESIZE:
        // The answer is the previous page size, as with TBM_SETLINESIZE for the line.
        return SetPageSize(static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
        return GetPageSize();
    case TBM_SETLINESIZE:
        return SetLineSize(static_cast<int>(lParam));
    case TBM_GETLINESIZE:
        return GetLineSize();
    default:
        return CHostedControl::WindowProc(message, wParam, lParam);
    }
}
