// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel: a modeless child dialog on the main dialog's tab. From
// it the user picks the capture and playback modes, switches the tone on and
// off and sets its frequency (edit and scroll bar, 1 to 24000 Hz), sets the
// output volume, chooses which side the views show and plays a file of their
// choice. It acts on the audio manager directly and tells the audio manager
// window when the display source changes. Created by CZelkDlg.
#pragma once

#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CDialog.h"
#include "platform/wnd/CScrollBar.h"

class CAudioManager;

class CAction : public CDialog {
  public:
    CAction(CAudioManager* pManager, CWnd* pAudioWnd);
    ~CAction() override = default;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    int m_nFrequency;          // tone frequency in Hz, 1 to 24000
    CAudioManager* m_pManager; // not owned
    CWnd* m_pAudioWnd;         // receives WM_AUDIO_FORMAT; not owned
    CComboBox m_cbRecordMode;
    CComboBox m_cbPlayMode;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSimulate();
    void OnChangeFrequency();
    void OnSelchangeRecordMode();
    void OnSelchangePlayMode();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnShowRecord();
    void OnShowPlay();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnPlayFile();

  private:
    void SetVolumeFromSlider(int nPos);
};
