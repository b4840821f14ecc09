// SPDX-License-Identifier: GPL-3.0-or-later
// A toolbar: a row of buttons with images cut from one bitmap strip
// (16 pixels wide each), placed along an edge of its parent by
// CWnd::RepositionBars (CBRS_BOTTOM: the bottom edge, full width). A click
// on a button sends WM_COMMAND with the button's command id and code 0 to
// the owner (the parent); a check button (TBBS_CHECKBOX) toggles its own
// pressed look on each click; separators (TBBS_SEPARATOR) are gaps that take
// no clicks. A button's tooltip and the name screen readers use come from
// the string resource with its command id (the text after a '\n', or the
// whole string), if one is registered. The platform's default sizes: buttons
// 23 × 22 pixels with 16 × 15 images; the bar is the button height plus 2
// pixels above and below. The audio manager window's transport bar is one.
#pragma once

#include "platform/wnd/CHostedControl.h"

#include <vector>

class CToolBar : public CHostedControl {
  public:
    CToolBar() = default;
    ~CToolBar() override = default;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, RECT rcBorders = RECT{0, 0, 0, 0},
                  UINT nID = AFX_IDW_TOOLBAR);
    using CWnd::Create;
    using CWnd::CreateEx;

    // Loads the image strip from bitmap resource nIDResource (Resources.h).
    BOOL LoadBitmap(UINT nIDResource);
    // Button i gets command lpIDArray[i] and image i (ID_SEPARATOR: a
    // separator). A null array makes nIDCount empty buttons.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // TBBS_BUTTON, TBBS_SEPARATOR or TBBS_CHECKBOX; a button turned into a
    // separator keeps its command id but shows a gap.
    void SetButtonStyle(int nIndex, UINT nStyle);
    // The style, with TBBS_CHECKED while a check button is down.
    UINT GetButtonStyle(int nIndex) const;
    // The index of the button with the command id, or −1.
    int CommandToIndex(UINT nIDFind) const;
    int GetCount() const;
    // The button's rectangle in the bar's client area.
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // The size the bar asks for along its edge: its height when horizontal.
    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) const;

    const char* GetControlKind() const override { return "ToolbarWindow32"; }

  protected:
    QWidget* CreateWidget(QWidget* pHost) override;

  private:
    struct Button {
        UINT nID = 0;
        UINT nStyle = TBBS_BUTTON;
        int nImage = -1;
        bool bChecked = false;
    };
    void Rebuild();
    void Click(int nIndex);

    std::vector<Button> m_buttons;
    UINT m_nBitmapID = 0;
    SIZE m_sizeButton{23, 22};
    SIZE m_sizeImage{16, 15};
    DWORD m_dwCtrlStyle = 0;
    RECT m_rcBorders{0, 0, 0, 0};
};
