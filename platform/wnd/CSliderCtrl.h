// SPDX-License-Identifier: GPL-3.0-or-later
// A trackbar (slider) control, here vertical (TBS_VERT, ticks on both sides
// with TBS_BOTH, a tick every SetTicFreq positions with TBS_AUTOTICKS). A
// vertical trackbar has its minimum at the top. Unlike a scroll bar it moves
// by itself: the arrow keys by the line size (1), Page Up/Down and clicks in
// the channel by the page size (a fifth of the range unless set), Home to
// the minimum and End to the maximum, the wheel by lines; then it sends
// WM_VSCROLL (WM_HSCROLL when horizontal) to the parent with a TB_ code
// (TB_LINEUP, TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_TOP for Home,
// TB_BOTTOM for End, TB_THUMBTRACK while dragged, TB_THUMBPOSITION when let
// go) and TB_ENDTRACK after each action. The messages TBM_SETRANGEMIN,
// TBM_SETRANGEMAX, TBM_SETTICFREQ, TBM_SETPOS, TBM_GETPOS (and the other
// TBM_ messages of ControlTypes.h) reach it through SendMessage. The control
// panel's volume slider is one.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CSliderCtrl : public CHostedControl {
  public:
    CSliderCtrl() = default;
    ~CSliderCtrl() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    // Kept inside the range; sends no notification.
    void SetPos(int nPos);
    int GetPos() const;
    void SetTicFreq(int nFreq);
    int SetLineSize(int nSize);
    int GetLineSize() const;
    int SetPageSize(int nSize);
    int GetPageSize() const;

    const char* GetControlKind() const override { return "msctls_trackbar32"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
    // The TBM_ messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
