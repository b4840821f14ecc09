// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/Action.h"

#include "audio/AudioManager.h"
#include "devices/SoundOut.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <filesystem>
#include <iterator>

namespace {

constexpr int kMinFrequency = 1;
constexpr int kMaxFrequency = 24000;
// The volume trackbar runs from −65535 (top, loudest) to 0 (bottom, silent).
constexpr int kSliderMin = -65535;
constexpr int kSliderMax = 0;

const char kPlayFileText[] = "播放指定文件";
const char kStopFileText[] = "停止播放文件";

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

CAction::CAction(CAudioManager* pManager, CWnd* pAudioWnd)
    : CDialog(IDD_ACTION, pAudioWnd), m_nFrequency(2300), m_pManager(pManager), m_pAudioWnd(pAudioWnd)
{
}

void CAction::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FREQUENCY, m_nFrequency);
    DDV_MinMaxInt(pDX, m_nFrequency, kMinFrequency, kMaxFrequency);
    DDX_Control(pDX, IDC_RECORD_MODE, m_cbRecordMode);
    DDX_Control(pDX, IDC_PLAY_MODE, m_cbPlayMode);
}

const CMessageMap* CAction::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapCommand<IDC_SIMULATE, &CAction::OnSimulate, BN_CLICKED>(),
        MapCommand<IDC_FREQUENCY, &CAction::OnChangeFrequency, EN_CHANGE>(),
        MapCommand<IDC_RECORD_MODE, &CAction::OnSelchangeRecordMode, CBN_SELCHANGE>(),
        MapCommand<IDC_PLAY_MODE, &CAction::OnSelchangePlayMode, CBN_SELCHANGE>(),
        MapMessage<WM_HSCROLL, &CAction::OnHScroll>(),
        MapCommand<IDC_SHOW_RECORD, &CAction::OnShowRecord, BN_CLICKED>(),
        MapCommand<IDC_SHOW_PLAY, &CAction::OnShowPlay, BN_CLICKED>(),
        MapMessage<WM_VSCROLL, &CAction::OnVScroll>(),
        MapCommand<IDC_PLAY_FILE, &CAction::OnPlayFile, BN_CLICKED>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CAction::OnInitDialog()
{
    CDialog::OnInitDialog();

    // Inside the tab, below its row of tabs.
    RECT rc;
    CWnd* pHolder = GetOwner() != nullptr ? GetOwner() : GetParent();
    pHolder->GetClientRect(&rc);
    const int left = rc.left + 4;
    const int top = rc.top + 20;
    MoveWindow(left, top, rc.right - 4 - left, rc.bottom - 4 - top, TRUE);
    ShowWindow(SW_SHOW);

    auto* pBar = static_cast<CScrollBar*>(GetDlgItem(IDC_FREQUENCY_BAR));
    pBar->SetScrollRange(kMinFrequency, kMaxFrequency, FALSE);
    pBar->SetScrollPos(m_nFrequency, TRUE);

    CWnd* pSlider = GetDlgItem(IDC_VOLUME);
    pSlider->SendMessage(TBM_SETRANGEMIN, FALSE, kSliderMin);
    pSlider->SendMessage(TBM_SETRANGEMAX, FALSE, kSliderMax);
    pSlider->SendMessage(TBM_SETTICFREQ, 327, 0);
    if (m_pManager != nullptr) {
        CSoundOut* pOut = m_pManager->m_pSoundOut;
        // The volume word is the user-interface thread's alone (this panel
        // reads and writes it; the playback thread never does), so it needs
        // no lock. Without an output device there is no volume to show: the
        // slider shows the loudest, which is what the first device will play
        // at.
        if (waveOutGetVolume(nullptr, &pOut->m_dwVolume) != MMSYSERR_NOERROR)
            pOut->m_dwVolume = 0xFFFFFFFF;
        pSlider->SendMessage(TBM_SETPOS, TRUE, -static_cast<LPARAM>(LOWORD(pOut->m_dwVolume)));
    }

    for (const char* name : g_szAudioModeNames) {
        m_cbRecordMode.AddString(name);
        m_cbPlayMode.AddString(name);
    }
    if (m_pManager != nullptr) {
        m_cbRecordMode.SetCurSel(m_pManager->m_nRecordMode);
        m_cbPlayMode.SetCurSel(m_pManager->m_nPlayMode);
        CheckRadioButton(IDC_SHOW_RECORD, IDC_SHOW_PLAY,
                         m_pManager->m_nShowSource.load() == AUDIO_DIR_RECORD ? IDC_SHOW_RECORD : IDC_SHOW_PLAY);
    }
    SetDlgItemText(IDC_SIMULATE, "开始模拟");

    UpdateData(FALSE);
    if (m_pManager != nullptr)
        m_pManager->m_nToneFreq = m_nFrequency;
    return TRUE;
}

void CAction::OnSimulate()
{
    if (m_pManager == nullptr)
        return;
    if (m_pManager->IsState(AUDIO_PLAY_TONE)) {
        if (m_pManager->SetState(AUDIO_STOP_PLAY))
            SetDlgItemText(IDC_SIMULATE, "开始模拟");
    } else {
        if (m_pManager->SetState(AUDIO_PLAY_TONE))
            SetDlgItemText(IDC_SIMULATE, "关闭模拟");
    }
}

void CAction::OnChangeFrequency()
{
    // A text that is no number in range gets the validation message; the
    // value the exchange left is then limited and written back.
    UpdateData(TRUE);
    m_nFrequency = Clamp(m_nFrequency, kMinFrequency, kMaxFrequency);
    static_cast<CScrollBar*>(GetDlgItem(IDC_FREQUENCY_BAR))->SetScrollPos(m_nFrequency, TRUE);
    if (m_pManager != nullptr)
        m_pManager->m_nToneFreq = m_nFrequency;
    UpdateData(FALSE);
}

void CAction::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    switch (nSBCode) {
    case SB_LINELEFT:
        m_nFrequency -= 10;
        break;
    case SB_LINERIGHT:
        m_nFrequency += 10;
        break;
    case SB_PAGELEFT:
        m_nFrequency -= 100;
        break;
    case SB_PAGERIGHT:
        m_nFrequency += 100;
        break;
    case SB_THUMBTRACK:
        m_nFrequency = static_cast<int>(nPos);
        break;
    case SB_LEFT:
        m_nFrequency = kMinFrequency;
        break;
    case SB_RIGHT:
        m_nFrequency = kMaxFrequency;
        break;
    default:
        break;
    }
    m_nFrequency = Clamp(m_nFrequency, kMinFrequency, kMaxFrequency);
    if (pScrollBar != nullptr)
        pScrollBar->SetScrollPos(m_nFrequency, TRUE);
    UpdateData(FALSE);
    if (m_pManager != nullptr)
        m_pManager->m_nToneFreq = m_nFrequency;
    Default();
}

void CAction::OnVScroll(UINT nSBCode, UINT /*nPos*/, CScrollBar* /*pScrollBar*/)
{
    CWnd* pSlider = GetDlgItem(IDC_VOLUME);
    int nPos = static_cast<int>(pSlider->SendMessage(TBM_GETPOS, 0, 0));
    switch (nSBCode) {
    case TB_LINEUP:
        nPos -= 10;
        break;
    case TB_LINEDOWN:
        nPos += 10;
        break;
    case TB_PAGEUP:
        nPos -= 100;
        break;
    case TB_PAGEDOWN:
        nPos += 100;
        break;
    case TB_TOP:
        nPos = kSliderMax;
        break;
    case TB_BOTTOM:
        nPos = kSliderMin;
        break;
    default:
        break;
    }
    nPos = Clamp(nPos, kSliderMin, kSliderMax);
    pSlider->SendMessage(TBM_SETPOS, TRUE, nPos);
    SetVolumeFromSlider(nPos);
    Default();
}

void CAction::SetVolumeFromSlider(int nPos)
{
    if (m_pManager == nullptr)
        return;
    // Both channels get the same volume; the playback device's word is the
    // one that reaches output device 0.
    const DWORD level = static_cast<DWORD>(-nPos) & 0xFFFF;
    CSoundOut* pOut = m_pManager->m_pSoundOut;
    pOut->m_dwVolume = (level << 16) | level;
    waveOutSetVolume(nullptr, pOut->m_dwVolume);
}

void CAction::OnSelchangeRecordMode()
{
    if (m_pManager != nullptr)
        m_pManager->SetFormat(AUDIO_DIR_RECORD, m_cbRecordMode.GetCurSel());
}

void CAction::OnSelchangePlayMode()
{
    if (m_pManager != nullptr)
        m_pManager->SetFormat(AUDIO_DIR_PLAY, m_cbPlayMode.GetCurSel());
}

void CAction::OnShowRecord()
{
    if (m_pManager == nullptr)
        return;
    m_pManager->m_nShowSource = AUDIO_DIR_RECORD;
    m_pAudioWnd->SendMessage(WM_AUDIO_FORMAT, AUDIO_DIR_RECORD, 0);
}

void CAction::OnShowPlay()
{
    if (m_pManager == nullptr)
        return;
    m_pManager->m_nShowSource = AUDIO_DIR_PLAY;
    m_pAudioWnd->SendMessage(WM_AUDIO_FORMAT, AUDIO_DIR_PLAY, 0);
}

void CAction::OnPlayFile()
{
    if (m_pManager == nullptr)
        return;
    CString text;
    GetDlgItem(IDC_PLAY_FILE)->GetWindowText(text);
    if (text == kPlayFileText) {
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
        dlg.DoModal();
        m_pManager->m_strPlayFile = dlg.GetPathName();
        const CString& path = m_pManager->m_strPlayFile;
        if (path.IsEmpty())
            return; // cancelled
        // Opening a pipe or a device waits for a writer that may never come:
        // only plain files are played.
        const std::filesystem::path chosen(static_cast<const char*>(path));
        std::error_code ec;
        const bool bExists = std::filesystem::exists(chosen, ec);
        if (bExists && !std::filesystem::is_regular_file(chosen, ec)) {
            AfxMessageBox("无法播放所选文件：它不是普通文件。", MB_OK | MB_ICONWARNING);
            return;
        }
        // The file is the playback thread's only while AUDIO_PLAY_FILE is
        // set: the button says "play" here, so the bit is clear and no read
        // of the old file is under way. It is opened before the bit is set;
        // setting it (an atomic exchange) and starting the device publish
        // the open file to the playback thread.
        m_pManager->m_filePlay.Close();
        if (!bExists || !m_pManager->m_filePlay.Open(path, CFile::modeRead | CFile::typeBinary)) {
            AfxMessageBox("无法打开所选文件。", MB_OK | MB_ICONWARNING);
            return;
        }
        m_pManager->SetState(AUDIO_PLAY_FILE);
        SetDlgItemText(IDC_PLAY_FILE, kStopFileText);
    } else {
        // In this order: the bit cleared first (SetState clears it before it
        // stops the device), so that no new read of the file starts; the
        // device stopped, which waits for its thread; then half a second
        // more for a read that was past the bit's check when a device left
        // open (its reset failed) kept running. Only then is it closed. The
        // wait keeps serving the messages other threads send meanwhile.
        m_pManager->SetState(AUDIO_STOP_PLAY);
        Sleep(500);
        m_pManager->m_filePlay.Close();
        SetDlgItemText(IDC_PLAY_FILE, kPlayFileText);
    }
}
