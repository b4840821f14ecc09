// SPDX-License-Identifier: GPL-3.0-or-later
// A horizontal scroll bar control (SBS_HORZ). As on the original platform
// it does not move by itself: arrows, the channel, the keys (arrows, Page
// Up/Down, Home/End) and the wheel send WM_HSCROLL to the parent with an SB_
// code (SB_LINELEFT … SB_RIGHT; SB_THUMBTRACK with the position while the
// thumb is dragged, SB_THUMBPOSITION when it is let go; SB_ENDSCROLL after
// each action) and the parent sets the new position with SetScrollPos. The
// control panel's frequency bar is one.
#pragma once

#include "platform/wnd/CHostedControl.h"

class CScrollBar : public CHostedControl {
  public:
    CScrollBar() = default;
    ~CScrollBar() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // The position is kept inside the range. bRedraw only matters on the
    // original platform: the widget repaints itself.
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
    // Returns the previous position.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos() const;

    const char* GetControlKind() const override { return "ScrollBar"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;
};
