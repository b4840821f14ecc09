// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the controls that stand on real Qt widgets (buttons, edits,
// combo boxes, scroll bars, trackbars, tab controls, toolbars, template
// texts): the control is a child window like any other, and owns a Qt widget
// made a child of its top-level window's widget (CWnd::GetHostWidget), kept
// at the window's place, visibility (the whole chain of ancestors) and
// enabled state, and destroyed with the window. Keyboard, focus, tab order
// and screen readers then work as with any Qt widget.
//
// Notifications go to the parent through its message map with the
// platform's codes, synchronously on the user-interface thread; those caused
// while the parent runs UpdateData are held back.
#pragma once

#include "platform/wnd/CWnd.h"

class QObject;
class QWidget;

class CHostedControl : public CWnd {
  public:
    CHostedControl() = default;
    ~CHostedControl() override;

    // Creates the window, then the widget (see CreateWidget). FALSE when the
    // top-level window has no widget to host it (no Qt application).
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr) override;
    using CWnd::CreateEx;
    BOOL DestroyWindow() override;

    // The Qt widget standing for this control (null without a window). For
    // the platform's own code and test drivers.
    QWidget* GetControlWidget() const { return m_pWidget; }
    // The name screen readers announce; controls with a text of their own
    // use it, the others get the text of the nearest static text before
    // them in their dialog's template.
    void SetAccessibleName(LPCTSTR lpszName);
    CString GetAccessibleName() const;
    // A read-out: screen readers name it lpszName for good and read its
    // changing text as its description (a text change no longer renames it).
    void SetReadoutName(LPCTSTR lpszName);
    // The control a widget stands for, or null.
    static CHostedControl* FromWidget(QWidget* pWidget);

  protected:
    // CreateEx with the control's class.
    BOOL CreateControl(LPCTSTR lpszClassName, LPCTSTR lpszText, DWORD dwStyle, DWORD dwExStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID);
    // Makes the widget as a child of pHost and connects its signals, with
    // Context() as the receiver so that they end with the window. The
    // connected functions reach the control through its handle
    // (FromHandle(m_hWnd)), which stays the same when another object takes
    // the control over (SubclassDlgItem, DDX_Control).
    virtual QWidget* CreateWidget(QWidget* pHost) = 0;
    // The receiver object of the widget's connections.
    QObject* Context() const { return m_pContext; }

    // WM_COMMAND with MAKEWPARAM(id, nCode) and this control's handle.
    void NotifyCommand(UINT nCode);
    // Any message to the parent from this control; held back (0) while the
    // parent runs UpdateData.
    LRESULT NotifyParent(UINT message, WPARAM wParam, LPARAM lParam);

    void OnWindowStateChanged() override;
    void OnWindowTextChanged() override;
    void OnFontChanged() override;
    void TakeOverControl(CWnd* pFrom) override;
    // Whether screen readers name the control by its text (buttons, static
    // texts) rather than by the label before it (edits).
    virtual bool IsNamedByText() const { return true; }
    // The text changed: show it in the widget (the default sets nothing).
    virtual void ShowText(const CString& str);
    // The control's own painting: nothing (the widget paints).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void DestroyWidget();

    QWidget* m_pWidget = nullptr;
    QObject* m_pContext = nullptr;
    bool m_bFixedName = false;
};
