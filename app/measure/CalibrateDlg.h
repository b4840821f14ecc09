// SPDX-License-Identifier: GPL-3.0-or-later
// "校准…" on the measurement page: the user types what a multimeter reads at
// the input jack now (the channel measured) and at the output jack while the test
// tone plays; the dialog turns each into a factor for the present sample rate
// and keeps it in the user's settings (CalibrationStore), where every read-out in volts finds
// it. Modal; opened by CMeasurePage.
#pragma once

#include "platform/wnd/CDialog.h"

class CMeasurePage;

class CCalibrateDlg : public CDialog {
  public:
    explicit CCalibrateDlg(CMeasurePage* pPage);
    ~CCalibrateDlg() override = default;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClear();

  private:
    CMeasurePage* m_pPage; // not owned
    unsigned m_nInputRate = 0;
    unsigned m_nOutputRate = 0;
};
