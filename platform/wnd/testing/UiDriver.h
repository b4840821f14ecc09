// SPDX-License-Identifier: GPL-3.0-or-later
// Drives windows as a person would, for tests that must not depend on Qt:
// clicks, keys and typed text go to a control's widget as Qt
// input events, and the context menu (the system menu on Linux) can be
// opened and an item chosen. Each call runs synchronously on the
// user-interface thread; the control's notifications have been delivered
// when it returns (a WM_SYSCOMMAND from a menu item is posted: pump messages
// to see it). Part of the test support library; the program does not link
// it.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/ControlTypes.h"

#include <string>
#include <vector>

class CWnd;
class CToolBar;

// Virtual key codes of PressKey.
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21; // Page Up
constexpr UINT VK_NEXT = 0x22;  // Page Down
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_BACK = 0x08;

namespace UiDriver {

// A left click in the middle of the control's widget.
BOOL Click(CWnd* pCtrl);
// Gives the control the focus and presses and releases a key.
BOOL PressKey(CWnd* pCtrl, UINT nVirtKey);
// Gives the edit the focus, selects all its text and types the text over
// it, one character at a time (an empty text erases it).
BOOL TypeText(CWnd* pEdit, LPCSTR lpszUtf8);
// Clicks toolbar button nIndex.
BOOL ClickToolbarButton(CToolBar* pBar, int nIndex);
// What a screen reader does to a check button: its accessible toggle action.
BOOL ToggleToolbarButtonAccessibly(CToolBar* pBar, int nIndex);
// Runs a control's accessibility action (QAccessibleActionInterface's name,
// "Toggle" or "Press"), as a screen reader would; FALSE when it has none.
BOOL DoAccessibleAction(CWnd* pCtrl, LPCSTR lpszAction);
// Asks the top-level window of pWnd to close, as the close box does.
BOOL RequestClose(CWnd* pWnd);

// Opens the context menu of the window at a point of its client area (a
// right click there); FALSE when none opens.
BOOL OpenContextMenu(CWnd* pWnd, POINT ptClient);
// The texts of the open context menu's items ("" for separators).
std::vector<std::string> ContextMenuTexts();
// Chooses the item with this text in the open context menu.
BOOL ChooseContextMenuItem(LPCSTR lpszUtf8);

// What the control's widget shows: its rectangle in its top-level window's
// widget, whether it shows, whether it takes input, the name screen readers
// get, its tooltip.
RECT WidgetRect(CWnd* pCtrl);
BOOL WidgetVisible(CWnd* pCtrl);
BOOL WidgetEnabled(CWnd* pCtrl);
CString AccessibleName(CWnd* pCtrl);
CString ToolTip(CWnd* pCtrl, int nIndex = -1);
// The controls of a window in focus order (Tab), as far as they take focus.
std::vector<CWnd*> FocusChain(CWnd* pTopLevel);

} // namespace UiDriver
