// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/ZelkApp.h"

#include "app/shell/ZelkDlg.h"
#include "platform/waveaudio/WaveAudio.h"
#include "platform/wnd/NoticeBoxes.h"
#include "res/ProgramResources.h"

CZelkApp theApp;

CZelkApp::CZelkApp() = default;

BOOL CZelkApp::InitInstance()
{
    // On the user-interface thread, before the first dialog needs a template.
    RegisterProgramResources();
    // Before the audio manager exists: its failures are shown as message boxes.
    InstallNoticeBoxes();
    // Before the first sound device opens, so that the desktop's sound
    // settings list every stream under the program's name and icon.
    SetWaveClientName("Morvel", "soundlab");
    CZelkDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
