// SPDX-License-Identifier: GPL-3.0-or-later
// "麦克风…" in the spectrum window: loads a measurement microphone's
// calibration file (the file chooser; a bad file's reason in a box, the
// calibration applied before kept), shows the file applied and clears it;
// and makes the SPL calibration from a calibrator's 1 kHz tone on the input
// ("94 dB" / "114 dB"), shown with the rate it holds for. Modal; opened by
// CSpectrumWnd, which keeps feeding its spectra meanwhile.
#pragma once

#include "platform/wnd/CDialog.h"

class CSpectrumWnd;

class CMicrophoneDlg : public CDialog {
  public:
    explicit CMicrophoneDlg(CSpectrumWnd* pWnd);
    ~CMicrophoneDlg() override = default;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    BOOL OnInitDialog() override;
    void OnLoad();
    void OnClear();
    void OnSpl94();
    void OnSpl114();
    void OnSplClear();

  private:
    // The texts of the file and the SPL calibration as they are now.
    void ShowState();

    CSpectrumWnd* m_pWnd; // not owned
};
