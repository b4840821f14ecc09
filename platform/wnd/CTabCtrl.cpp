// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CTabCtrl.h"

#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// Runs a tab control on a QTabWidget, which holds the tabs and the selection; the methods here
// reach it through this cast and return 0 or −1 when it yields null. A tab change made by the user
// is passed to the parent as WM_NOTIFY, while changes made by the program block that signal.
QTabWidget* Tabs(const CTabCtrl* p)
{
    return qobject_cast<QTabWidget*>(p->GetControlWidget());
}

} // namespace

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("SysTabControl32", "", dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CTabCtrl::CreateWidget(QWidget* pHost)
{
    // The pages stay empty: the windows on a tab are the control's child
    // windows, whose widgets lie over the page.
    auto* tabs = new QTabWidget(pHost);
    const HWND hWnd = m_hWnd;
    QObject::connect(tabs, &QTabWidget::currentChanged, Context(), [hWnd](int) {
        // The handle is looked up anew at each signal, so the lambda holds no pointer to the
        // control.
        if (auto* self = dynamic_cast<CTabCtrl*>(FromHandle(hWnd))) {
            NMHDR hdr{hWnd, static_cast<UINT_PTR>(self->GetDlgCtrlID()), TCN_SELCHANGE};
            // hdr is on the stack, so the pointer is valid only during this call.
            self->NotifyParent(WM_NOTIFY, static_cast<WPARAM>(self->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hdr));
        }
    });
    return tabs;
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    QTabWidget* tabs = Tabs(this);
    if (tabs == nullptr || nItem < 0)
        return -1;
    // The first tab inserted becomes current, which would otherwise notify the parent.
    const QSignalBlocker block(tabs);
    auto* page = new QWidget;
    // An index past the end appends: with 2 tabs, 10 becomes 2.
    return tabs->insertTab(std::min(nItem, tabs->count()), page,
                           QString::fromUtf8(lpszItem != nullptr ? lpszItem : ""));
}

int CTabCtrl::GetItemCount() const
{
    QTabWidget* tabs = Tabs(this);
    return tabs != nullptr ? tabs->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    QTabWidget* tabs = Tabs(this);
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int nItem)
{
    QTabWidget* tabs = Tabs(this);
    if (tabs == nullptr || nItem < 0 || nItem >= tabs->count())
        return -1;
    const int old = tabs->currentIndex();
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(nItem);
    return old;
}
