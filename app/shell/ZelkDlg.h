// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog "Morvel": the display area (the audio manager window with
// the views and the transport toolbar) in its frame above, and the tab with
// the control panel ("行为控制") and the measurement page ("测量") below. It owns both, puts the About entry on its
// system menu, and stops all audio when it is closed. Run modally by CZelkApp.
#pragma once

#include "platform/wnd/CDialog.h"
#include "platform/wnd/CTabCtrl.h"

class CAudioManagerWnd;
class CAction;
class CMeasurePage;

// The About entry of the system menu.
constexpr UINT IDM_ABOUTBOX = 0x0010;

class CZelkDlg : public CDialog {
  public:
    explicit CZelkDlg(CWnd* pParent = nullptr);
    ~CZelkDlg() override;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    CAudioManagerWnd* m_pAudioWnd = nullptr; // owned; set by OnInitDialog
    CAction* m_pAction = nullptr;            // owned; set by OnInitDialog
    CMeasurePage* m_pMeasure = nullptr;      // owned; set by OnInitDialog
    HICON m_hIcon;                           // icon 128, owned
    CTabCtrl m_tab;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    void OnSelchangeTab(NMHDR* pNMHDR, LRESULT* pResult);
};
