// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/MicrophoneDlg.h"

#include "app/instruments/SpectrumWnd.h"
#include "platform/wnd/CFileDialog.h"
#include "res/ResourceIds.h"

#include <iterator>

CMicrophoneDlg::CMicrophoneDlg(CSpectrumWnd* pWnd) : CDialog(IDD_MICROPHONE, pWnd), m_pWnd(pWnd) {}

const CMessageMap* CMicrophoneDlg::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapCommand<IDC_MIC_LOAD, &CMicrophoneDlg::OnLoad, BN_CLICKED>(),
        MapCommand<IDC_MIC_CLEAR, &CMicrophoneDlg::OnClear, BN_CLICKED>(),
        MapCommand<IDC_MIC_SPL_94, &CMicrophoneDlg::OnSpl94, BN_CLICKED>(),
        MapCommand<IDC_MIC_SPL_114, &CMicrophoneDlg::OnSpl114, BN_CLICKED>(),
        MapCommand<IDC_MIC_SPL_CLEAR, &CMicrophoneDlg::OnSplClear, BN_CLICKED>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CMicrophoneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowState();
    // TRUE leaves the first focus to the dialog manager.
    return TRUE;
}

// Both texts are asked for anew after each command and not remembered here, so after a cancelled
// or refused load the dialog still shows the calibration in force.
void CMicrophoneDlg::ShowState()
{
    SetDlgItemText(IDC_MIC_FILE, m_pWnd->Octave().MicrophoneText());
    SetDlgItemText(IDC_MIC_SPL, m_pWnd->Octave().SplText());
}

void CMicrophoneDlg::OnLoad()
{
    CFileDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    "校准文件 (*.txt;*.cal;*.frd)|*.txt;*.cal;*.frd|所有文件 (*.*)|*.*||", this);
    // Cancelling the chooser leaves the calibration untouched.
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        m_pWnd->Octave().LoadMicrophone(dlg.GetPathName().Str());
    ShowState();
}

void CMicrophoneDlg::OnClear()
{
    m_pWnd->Octave().ClearMicrophone();
    ShowState();
}

void CMicrophoneDlg::OnSpl94()
{
    // 94 dB SPL is a sound pressure of about 1 Pa and 114 dB ten times that. The button pressed
    // must match the calibrator's setting, as the two levels lie 20 dB apart.
    m_pWnd->Octave().CalibrateSpl(94.0);
    ShowState();
}

void CMicrophoneDlg::OnSpl114()
{
    m_pWnd->Octave().CalibrateSpl(114.0);
    ShowState();
}

void CMicrophoneDlg::OnSplClear()
{
    // The texts are read after the change; the other order would leave the old calibration on
    // show.
    m_pWnd->Octave().ClearSpl();
    ShowState();
}
