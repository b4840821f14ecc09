// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog data exchange: the context CWnd::UpdateData hands to a window's
// DoDataExchange, and the exchange functions that move values between
// controls and members. Validation failures show the platform's messages
// (in Chinese) through AfxMessageBox, put the focus back on the control and
// end the exchange (UpdateData returns FALSE; the member keeps the value the
// exchange last set). The control panel and the main dialog use it.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/ControlTypes.h"

class CWnd;

// Thrown by Fail and caught by UpdateData; nothing else sees it.
struct CUserException {};

class CDataExchange {
  public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members, validating
    CWnd* m_pDlgWnd;         // the window whose controls are exchanged

    // The control the next validation belongs to; returns its handle.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Ends the exchange as failed: focus (and, in an edit, the selection) to
    // the last prepared control.
    [[noreturn]] void Fail();

  private:
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// An integer in an edit (or any control with a text). Reading: a text that
// is no integer shows "请输入一个整数。" and fails, leaving value alone.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Only when reading: a value outside minVal … maxVal shows
// "请输入一个介于 <min> 和 <max> 之间的整数。" and fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// Binds rControl to control nIDC of the dialog (once; later calls do
// nothing): rControl must be a control object of the control's kind
// (CComboBox for "ComboBox", ...), without a window of its own.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
