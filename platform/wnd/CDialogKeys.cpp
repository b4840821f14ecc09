// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CDialogKeys.h"

#include "platform/wnd/CButton.h"
#include "platform/wnd/CDialog.h"
#include "platform/wnd/CMenu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

CDialogKeys::CDialogKeys(QWidget* pHost, HWND hDlg) : QObject(pHost), m_hDlg(hDlg) {}

void CDialogKeys::Install(QWidget* pHost, HWND hDlg)
{
    auto* keys = new CDialogKeys(pHost, hDlg);
    pHost->installEventFilter(keys);
    pHost->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pHost, &QWidget::customContextMenuRequested, keys,
                     [keys](const QPoint& pos) { keys->ShowContextMenu(pos.x(), pos.y()); });
}

namespace {

// The menu holds an item the program put there (an About entry, say), not
// only the window manager's own commands (SC_MINIMIZE, SC_CLOSE and the like,
// which its title bar offers anyway). Only then does the right click show it:
// a tool window's plot keeps its right click for itself.
bool HasItemsOfItsOwn(const CMenu& menu)
{
    for (const CMenu::Item& item : menu.Items())
        if (!(item.nFlags & MF_SEPARATOR) && item.nID < SC_SIZE)
            return true;
    return false;
}

} // namespace

CDialog* CDialogKeys::Dialog() const
{
    return dynamic_cast<CDialog*>(CWnd::FromHandle(m_hDlg));
}

bool CDialogKeys::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::KeyPress)
        return QObject::eventFilter(pWatched, pEvent);
    auto* key = static_cast<QKeyEvent*>(pEvent);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    CDialog* pDlg = Dialog();
    if (pDlg == nullptr || mods != Qt::NoModifier)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        OnEnterKey(pDlg);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    return false;
}

void CDialogKeys::OnEnterKey(CDialog* pDlg)
{
    // A focused push button is pressed; otherwise the default push button,
    // or IDOK when there is none.
    if (CWnd* pFocus = CWnd::GetFocus()) {
        auto* pButton = dynamic_cast<CButton*>(pFocus);
        if (pButton != nullptr && ((pButton->GetStyle() & BS_TYPEMASK) == BS_PUSHBUTTON ||
                                   (pButton->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
            pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(pButton->GetDlgCtrlID()), BN_CLICKED),
                              reinterpret_cast<LPARAM>(pButton->m_hWnd));
            return;
        }
        // A control of a dialog nested in this one (a panel on a tab) takes
        // Enter as the end of its input: typing a value and pressing Enter
        // must not close the whole window under the user.
        if (pFocus->GetParent() != pDlg && pFocus != pDlg)
            return;
    }
    for (CWnd* w = pDlg->GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if (dynamic_cast<CButton*>(w) != nullptr && (w->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            w->IsWindowEnabled()) {
            pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->GetDlgCtrlID()), BN_CLICKED),
                              reinterpret_cast<LPARAM>(w->m_hWnd));
            return;
        }
    }
    pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CDialogKeys::ShowContextMenu(int x, int y)
{
    CDialog* pDlg = Dialog();
    QWidget* pHost = pDlg != nullptr ? pDlg->GetHostWidget() : nullptr;
    if (pHost == nullptr)
        return;
    // A control that takes input keeps its own right click.
    if (QWidget* pAt = pHost->childAt(x, y); pAt != nullptr && pAt->focusPolicy() != Qt::NoFocus)
        return;
    CMenu* pMenu = pDlg->GetSystemMenu(FALSE);
    if (pMenu == nullptr || !HasItemsOfItsOwn(*pMenu))
        return;
    auto* menu = new QMenu(pHost);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const HWND hWnd = m_hDlg;
    for (const CMenu::Item& item : pMenu->Items()) {
        if (item.nFlags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.strText.GetString()));
        action->setEnabled(!(item.nFlags & (MF_GRAYED | MF_DISABLED)));
        const UINT nID = item.nID;
        // Posted, as the menu is still closing when the item is chosen.
        QObject::connect(action, &QAction::triggered, [hWnd, nID] { ::PostMessage(hWnd, WM_SYSCOMMAND, nID, 0); });
    }
    menu->popup(pHost->mapToGlobal(QPoint(x, y)));
}
