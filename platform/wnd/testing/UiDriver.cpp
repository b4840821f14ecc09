// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/testing/UiDriver.h"

#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/CToolBar.h"
#include "platform/wnd/CWnd.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

namespace {

// The cast gives null both for a null window and for one that is not a hosted control, so callers
// have one null result to test. Calls about a single control start here; RequestClose,
// OpenContextMenu and FocusChain go through the top-level window's host widget.
QWidget* WidgetOf(CWnd* pWnd)
{
    auto* pCtl = dynamic_cast<CHostedControl*>(pWnd);
    return pCtl != nullptr ? pCtl->GetControlWidget() : nullptr;
}

// The window a person would see the control in: shown and active, so that
// focus and keys behave as on a desktop.
void Activate(QWidget* w)
{
    QWidget* top = w->window();
    if (!top->isVisible())
        return;
    if (!top->isActiveWindow()) {
        top->activateWindow();
        // activateWindow only asks the window system; this sets Qt's own active window at once, so
        // the focus set next takes effect without a turn of the event loop.
        QApplication::setActiveWindow(top);
    }
}

// pos is in target's own coordinates. sendEvent runs the handlers before it returns, which is why
// the events can live on the stack.
void SendClick(QWidget* target, QPoint pos)
{
    // A press gives the focus to the first widget from the target up that
    // takes it by a click, as Qt does for the desktop's own clicks (and not
    // for sent ones).
    for (QWidget* f = target; f != nullptr; f = f->isWindow() ? nullptr : f->parentWidget()) {
        // Compared with the whole flag, so a widget that takes focus by Tab alone is passed over
        // and the walk goes on to its parent, ending at the window.
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    const QPointF local(pos);
    const QPointF global(target->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The held buttons are those after the event: left for the press, none for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// 0 stands for a key not in the table; PressKey turns it into FALSE before anything is sent.
int QtKey(UINT vk)
{
    switch (vk) {
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_BACK:
        return Qt::Key_Backspace;
    default:
        return 0;
    }
}

// Sends a key as the desktop would: to the focus widget, or to the target
// when the focus is elsewhere (a window that is not shown cannot be
// active); keys a widget leaves go on to its parents.
void SendKey(QWidget* target, int key, const QString& text = QString())
{
    QWidget* to = target->hasFocus() || QApplication::focusWidget() == nullptr ||
                          QApplication::focusWidget()->window() != target->window()
                      ? target
                      : QApplication::focusWidget();
    // A widget with a focus proxy leaves its keyboard input to the proxy, so keys sent to the
    // outer widget would miss the one that handles them.
    if (target->focusProxy() != nullptr && to == target)
        to = target->focusProxy();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    // The receiver was chosen once, so the release follows the press even when the press moved the
    // focus.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

QMenu* OpenMenu()
{
    // The cast also gives null for a popup that is not a menu, such as a combo box's list.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

namespace UiDriver {

BOOL Click(CWnd* pCtrl)
{
    QWidget* w = WidgetOf(pCtrl);
    if (w == nullptr || !w->isEnabled())
        return FALSE;
    Activate(w);
    const QPoint center = w->rect().center();
    // The control's widget may be built of smaller ones, and a sent event is not routed down to
    // them, so the innermost child at the middle is looked up. For an 80 × 24 widget the middle is
    // (39, 11); a child placed at (10, 4) gets (29, 7).
    QWidget* target = w->childAt(center) != nullptr ? w->childAt(center) : w;
    SendClick(target, target->mapFrom(w, center));
    return TRUE;
}

BOOL PressKey(CWnd* pCtrl, UINT nVirtKey)
{
    QWidget* w = WidgetOf(pCtrl);
    const int key = QtKey(nVirtKey);
    if (w == nullptr || key == 0 || !w->isEnabled())
        return FALSE;
    Activate(w);
    w->setFocus(Qt::OtherFocusReason);
    // Text fields insert the event's text, not its key code, so a space must carry its character.
    SendKey(w, key, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    return TRUE;
}

BOOL TypeText(CWnd* pEdit, LPCSTR lpszUtf8)
{
    QWidget* w = WidgetOf(pEdit);
    if (w == nullptr || !w->isEnabled())
        return FALSE;
    Activate(w);
    w->setFocus(Qt::OtherFocusReason);
    // The selection made here is what the first typed character replaces, or what Delete removes
    // when the text is empty. A null text counts as empty.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(w, &selectAll);
    const QString text = QString::fromUtf8(lpszUtf8 != nullptr ? lpszUtf8 : "");
    if (text.isEmpty()) {
        SendKey(w, Qt::Key_Delete);
        return TRUE;
    }
    // Key code 0 is enough, as the text carries the character. The loop runs over the decoded
    // text, so an é, two bytes in UTF-8, is one key press.
    for (const QChar c : text)
        SendKey(w, 0, QString(c));
    return TRUE;
}

BOOL ToggleToolbarButtonAccessibly(CToolBar* pBar, int nIndex)
{
    QWidget* w = WidgetOf(pBar);
    if (w == nullptr)
        return FALSE;
    RECT rc;
    pBar->GetItemRect(nIndex, &rc);
    QWidget* target = w->childAt(QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    // Qt owns and caches the interface, so it is not deleted here.
    QAccessibleInterface* acc = target != nullptr ? QAccessible::queryAccessibleInterface(target) : nullptr;
    QAccessibleActionInterface* actions = acc != nullptr ? acc->actionInterface() : nullptr;
    // Checked first so that a button without a toggle action gives FALSE instead of a request that
    // does nothing.
    if (actions == nullptr || !actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        return FALSE;
    actions->doAction(QAccessibleActionInterface::toggleAction());
    return TRUE;
}

// The name must match one the control lists, exactly and with case. TRUE says the action was asked
// for, not what it changed.
BOOL DoAccessibleAction(CWnd* pCtrl, LPCSTR lpszAction)
{
    QWidget* w = WidgetOf(pCtrl);
    QAccessibleInterface* acc = w != nullptr ? QAccessible::queryAccessibleInterface(w) : nullptr;
    QAccessibleActionInterface* actions = acc != nullptr ? acc->actionInterface() : nullptr;
    const QString name = QString::fromUtf8(lpszAction != nullptr ? lpszAction : "");
    if (actions == nullptr || !actions->actionNames().contains(name))
        return FALSE;
    actions->doAction(name);
    return TRUE;
}

BOOL ClickToolbarButton(CToolBar* pBar, int nIndex)
{
    QWidget* w = WidgetOf(pBar);
    if (w == nullptr)
        return FALSE;
    RECT rc;
    pBar->GetItemRect(nIndex, &rc);
    // An item without width has no middle to click.
    if (rc.right <= rc.left)
        return FALSE;
    // Where a person would click: whatever is there gets it (a separator's
    // gap takes nothing).
    const QPoint pos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    QWidget* target = w->childAt(pos);
    if (target == nullptr)
        return FALSE;
    // An item from x 24 to 48 is clicked at 36 in the bar, then mapped into the child found there.
    // TRUE says the click was sent; a disabled button still ignores it.
    SendClick(target, target->mapFrom(w, pos));
    return TRUE;
}

BOOL RequestClose(CWnd* pWnd)
{
    if (pWnd == nullptr)
        return FALSE;
    QWidget* host = pWnd->GetHostWidget();
    if (host == nullptr)
        return FALSE;
    // CWindowWidget's closeEvent ignores the event and posts WM_CLOSE, so the window still exists
    // on return. Pump messages to see it handled.
    host->close();
    return TRUE;
}

BOOL OpenContextMenu(CWnd* pWnd, POINT ptClient)
{
    if (pWnd == nullptr)
        return FALSE;
    QWidget* host = pWnd->GetHostWidget();
    if (host == nullptr)
        return FALSE;
    RECT rc = pWnd->GetRectInHost();
    POINT inClient{0, 0};
    pWnd->ClientToScreen(&inClient);
    RECT win;
    pWnd->GetWindowRect(&win);
    // The client area's offset inside the window is the difference of two screen positions, added
    // to the window's place in the host. With the window at (10, 20) in the host, a client origin
    // 2 pixels in and ptClient (5, 6), pos is (17, 28).
    const QPoint pos(rc.left + (inClient.x - win.left) + ptClient.x, rc.top + (inClient.y - win.top) + ptClient.y);
    QWidget* target = host->childAt(pos) != nullptr ? host->childAt(pos) : host;
    QContextMenuEvent e(QContextMenuEvent::Mouse, target->mapFrom(host, pos), host->mapToGlobal(pos));
    QApplication::sendEvent(target, &e);
    return OpenMenu() != nullptr ? TRUE : FALSE;
}

// Empty when no menu is open. The texts are as the actions hold them, any & mnemonic marks
// included, and ChooseContextMenuItem compares with the same form.
std::vector<std::string> ContextMenuTexts()
{
    std::vector<std::string> texts;
    if (QMenu* menu = OpenMenu())
        for (QAction* a : menu->actions())
            texts.push_back(a->isSeparator() ? std::string() : a->text().toStdString());
    return texts;
}

BOOL ChooseContextMenuItem(LPCSTR lpszUtf8)
{
    QMenu* menu = OpenMenu();
    if (menu == nullptr)
        return FALSE;
    const QString text = QString::fromUtf8(lpszUtf8 != nullptr ? lpszUtf8 : "");
    for (QAction* a : menu->actions()) {
        // Disabled items do not count as a match; of several with the same text the first enabled
        // one is taken. Without a match the menu stays open.
        if (!a->isSeparator() && a->text() == text && a->isEnabled()) {
            // Closed before the action runs, so that its handler does not work under an open
            // popup.
            menu->close();
            a->trigger();
            return TRUE;
        }
    }
    return FALSE;
}

RECT WidgetRect(CWnd* pCtrl)
{
    QWidget* w = WidgetOf(pCtrl);
    if (w == nullptr)
        return RECT{0, 0, 0, 0};
    const QRect r = w->geometry();
    // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
    // itself. Left 10 and width 80 must give 90, not 89, hence the sum.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

BOOL WidgetVisible(CWnd* pCtrl)
{
    QWidget* w = WidgetOf(pCtrl);
    // isHidden looks at the widget's own state, so a control in a window not yet shown still
    // counts as visible unless it was hidden itself.
    return w != nullptr && !w->isHidden() ? TRUE : FALSE;
}

BOOL WidgetEnabled(CWnd* pCtrl)
{
    QWidget* w = WidgetOf(pCtrl);
    // Also FALSE when a parent widget is disabled, as Qt passes that down.
    return w != nullptr && w->isEnabled() ? TRUE : FALSE;
}

CString AccessibleName(CWnd* pCtrl)
{
    QWidget* w = WidgetOf(pCtrl);
    return w != nullptr ? CString(w->accessibleName().toStdString()) : CString();
}

CString ToolTip(CWnd* pCtrl, int nIndex)
{
    QWidget* w = WidgetOf(pCtrl);
    if (w == nullptr)
        return CString();
    // A negative index asks for the control's own tooltip; from 0 up it names a toolbar item, and
    // other controls give an empty string.
    if (nIndex < 0)
        return CString(w->toolTip().toStdString());
    auto* pBar = dynamic_cast<CToolBar*>(pCtrl);
    if (pBar == nullptr)
        return CString();
    RECT rc;
    pBar->GetItemRect(nIndex, &rc);
    QWidget* b = w->childAt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return b != nullptr ? CString(b->toolTip().toStdString()) : CString();
}

std::vector<CWnd*> FocusChain(CWnd* pTopLevel)
{
    std::vector<CWnd*> chain;
    QWidget* host = pTopLevel != nullptr ? pTopLevel->GetHostWidget() : nullptr;
    if (host == nullptr)
        return chain;
    QWidget* start = host;
    QWidget* w = host->nextInFocusChain();
    // Qt's focus chain is a ring through the window's widgets, so the walk ends on coming back to
    // the host.
    while (w != nullptr && w != start) {
        // isVisibleTo(host) asks whether the widget would show if the host did, so the order can
        // be read from a window that is not shown. Widgets that belong to no hosted control are
        // left out.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(host) && w->isEnabled())
            if (CHostedControl* c = CHostedControl::FromWidget(w))
                chain.push_back(c);
        w = w->nextInFocusChain();
    }
    return chain;
}

} // namespace UiDriver
