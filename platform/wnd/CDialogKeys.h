// SPDX-License-Identifier: GPL-3.0-or-later
// The keys and the context menu of a top-level dialog: Enter presses the
// focused push button, else the default push button, else IDOK; Esc is
// IDCANCEL; a right click where no control takes input, the menu key or
// Shift+F10 opens the system menu (GetSystemMenu) as a context menu, as a
// window manager takes no items into the title-bar menu; only a system menu
// that holds an item of the program's own (the main dialog's About entry) is
// shown so, the window manager's title bar has the rest. An event filter on
// the dialog's window widget, which sees the keys its controls leave;
// CDialog installs it on each top-level dialog it makes.
#pragma once

#include "platform/core/WinTypes.h"

#include <QObject>

class CDialog;
class QWidget;

class CDialogKeys : public QObject {
  public:
    // Installs the handling on the widget that shows the dialog hDlg; it
    // lives as long as the widget.
    static void Install(QWidget* pHost, HWND hDlg);

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

  private:
    CDialogKeys(QWidget* pHost, HWND hDlg);
    // The dialog, while it exists.
    CDialog* Dialog() const;
    void OnEnterKey(CDialog* pDlg);
    void ShowContextMenu(int x, int y);

    HWND m_hDlg;
};
