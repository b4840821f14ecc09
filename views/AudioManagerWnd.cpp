// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/AudioManagerWnd.h"

#include "audio/AudioManager.h"
#include "platform/wnd/CPaintDC.h"

#include <algorithm>
#include <iterator>

int g_nRecordDataCount = 0;

namespace {

const char kServerLostText[] = "声音服务器已断开，正在重新连接…";
const char kServerStalledText[] = "声音服务器没有送来声音，画面停在最后收到的一段…";

// The spectrum view's tick value for a sample rate: one column is rate / 200 Hz.
float SpectrumTickValue(DWORD rate)
{
    return static_cast<float>(rate * 0.5 / 100.0);
}

} // namespace

CAudioManagerWnd::CAudioManagerWnd()
{
    g_pAudioManager = nullptr;
}

CAudioManagerWnd::~CAudioManagerWnd()
{
    StopAudio();
}

void CAudioManagerWnd::StopAudio()
{
    if (g_pAudioManager == nullptr)
        return;
    // Stopping waits for the device threads, which may be waiting in a send
    // to this window meanwhile; the wait serves them, and the views still
    // exist to draw what they bring.
    g_pAudioManager->SetState(AUDIO_STOP_ALL);
    CAudioManager* pManager = g_pAudioManager;
    g_pAudioManager = nullptr;
    delete pManager;
}

BOOL CAudioManagerWnd::CreateContents(LPRECT lpRect)
{
    if (m_hWnd == nullptr)
        return 0;

    static const UINT buttons[] = {ID_TB_PLAY, ID_TB_STOP, ID_TB_PAUSE, ID_TB_REWIND, ID_TB_FORWARD, ID_TB_RECORD};
    m_toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_TOOLBAR);
    m_toolBar.LoadBitmap(129);
    m_toolBar.SetButtons(buttons, static_cast<int>(std::size(buttons)));
    m_toolBar.SetButtonStyle(2, TBBS_SEPARATOR);
    m_toolBar.SetButtonStyle(3, TBBS_SEPARATOR);
    m_toolBar.SetButtonStyle(4, TBBS_SEPARATOR);
    m_toolBar.SetButtonStyle(5, TBBS_CHECKBOX);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

    g_pAudioManager = new CAudioManager(m_hWnd);

    // A margin above, the toolbar's strip below, and plots whose width less
    // the views' six border pixels is a whole multiple of 100 columns.
    const RECT rc = *lpRect;
    const int top = rc.top + 6;
    const int bottom = rc.bottom - 34;
    const int h = bottom - top - 10;
    const int r = (rc.right - rc.left - 6) % 100;
    const int left = rc.left + r / 2;
    const int right = rc.right - r / 2;
    const int k = (2 * h) / 3;
    m_waveShow.Create(WS_CHILD | WS_VISIBLE, RECT{left, top, right, bottom - k}, this, 1000);
    m_reflect.Create(WS_CHILD | WS_VISIBLE, RECT{left, bottom - k + 5, right, bottom}, this, 1000);
    m_reflect.SetScale(0.0f, SpectrumTickValue(g_pAudioManager->m_wfxRecord.nSamplesPerSec));
    return 1;
}

const CMessageMap* CAudioManagerWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_PLAY_DATA, &CAudioManagerWnd::OnPlayData>(),
        MapMessage<WM_RECORD_DATA, &CAudioManagerWnd::OnRecordData>(),
        MapMessage<WM_AUDIO_FORMAT, &CAudioManagerWnd::OnAudioFormat>(),
        MapMessage<WM_PAINT, &CAudioManagerWnd::OnPaint>(),
        MapMessage<WM_AUDIO_SERVER, &CAudioManagerWnd::OnAudioServer>(),
        MapMessage<WM_AUDIO_STATE, &CAudioManagerWnd::OnAudioState>(),
        MapMessage<WM_DESTROY, &CAudioManagerWnd::OnDestroy>(),
    };
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CAudioManagerWnd::ShowBuffer(WPARAM wParam, LPARAM lParam)
{
    const auto* samples = reinterpret_cast<const short*>(wParam);
    m_waveShow.DrawTrace(samples, static_cast<int>(lParam));
    m_reflect.ShowSpectrum(samples, static_cast<int>(lParam));
}

void CAudioManagerWnd::AddBufferSink(CBufferSink* pSink)
{
    m_sinks.Add(pSink);
}

void CAudioManagerWnd::RemoveBufferSink(CBufferSink* pSink)
{
    m_sinks.Remove(pSink);
}

CString CAudioManagerWnd::LostText() const
{
    return m_bServerLost ? CString(kServerGoneText) : CString();
}

void CAudioManagerWnd::HandOut(const short* pSamples, int nBytes, const WAVEFORMATEX& wfx, int nSide)
{
    // Nothing to convert for nobody: the views alone take the 16-bit buffer.
    if (m_sinks.Empty() || pSamples == nullptr || nBytes < 4)
        return;
    const int nFrames = nBytes / 4;
    m_frames.resize(static_cast<size_t>(nFrames) * 2);
    for (size_t i = 0; i < m_frames.size(); ++i)
        m_frames[i] = static_cast<float>(pSamples[i]);
    InputBuffer buffer;
    buffer.pFrames = m_frames.data();
    buffer.nFrames = nFrames;
    buffer.nRate = static_cast<int>(wfx.nSamplesPerSec);
    buffer.nSide = nSide;
    buffer.pCaptured = nSide == AUDIO_DIR_RECORD ? pSamples : nullptr;
    m_sinks.HandOut(buffer);
}

LRESULT CAudioManagerWnd::OnPlayData(WPARAM wParam, LPARAM lParam)
{
    // The audio manager is gone while this window is being torn down; the
    // buffer may be gone with it.
    if (g_pAudioManager == nullptr || m_bServerLost)
        return 1;
    if (g_pAudioManager->m_nShowSource.load() == AUDIO_DIR_PLAY) {
        ShowBuffer(wParam, lParam);
        HandOut(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam), g_pAudioManager->m_wfxPlay,
                AUDIO_DIR_PLAY);
    }
    return 1;
}

LRESULT CAudioManagerWnd::OnRecordData(WPARAM wParam, LPARAM lParam)
{
    // The buffer is a copy from the audio manager's pool, which goes with
    // the manager; each copy handled here is given back, drawn or not.
    if (g_pAudioManager == nullptr)
        return 1;
    if (g_pAudioManager->m_nShowSource.load() == AUDIO_DIR_RECORD) {
        const int c = g_nRecordDataCount++;
        if (c % 4 == 0 && !m_bServerLost)
            ShowBuffer(wParam, lParam);
        if (!m_bServerLost)
            HandOut(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam), g_pAudioManager->m_wfxRecord,
                    AUDIO_DIR_RECORD);
    }
    g_pAudioManager->ReleaseRecordCopy(reinterpret_cast<const void*>(wParam));
    return 1;
}

LRESULT CAudioManagerWnd::OnAudioFormat(WPARAM wParam, LPARAM /*lParam*/)
{
    // During the audio manager's construction the views do not exist yet.
    if (m_reflect.m_hWnd == nullptr || g_pAudioManager == nullptr)
        return 1;
    // Only a change of the side on show rescales the spectrum view (both
    // sides at once, AUDIO_DIR_BOTH, changes nothing).
    const int source = g_pAudioManager->m_nShowSource.load();
    if ((source == AUDIO_DIR_RECORD || source == AUDIO_DIR_PLAY) && wParam == static_cast<WPARAM>(source))
        m_reflect.SetScale(0.0f, SpectrumTickValue(g_pAudioManager->ShownFormat().nSamplesPerSec));
    return 1;
}

LRESULT CAudioManagerWnd::OnAudioServer(WPARAM wParam, LPARAM /*lParam*/)
{
    if (m_waveShow.m_hWnd == nullptr)
        return 1;
    CString& readout = m_waveShow.m_wndCaption.m_strReadout;
    if (wParam == 0) {
        m_bServerLost = true;
        ClearViews();
        m_sinks.HandOutLoss(CString(kServerGoneText));
        readout = kServerLostText;
        m_waveShow.m_wndCaption.Invalidate(TRUE);
    } else if (wParam == 2) {
        // Stalled: the last picture stays, said not to be live.
        readout = kServerStalledText;
        m_waveShow.m_wndCaption.Invalidate(TRUE);
    } else {
        // Back, or delivering again: the notice goes (a buffer drawn since
        // the end of a stall has already replaced it).
        const bool shown = m_bServerLost || readout == kServerStalledText;
        m_bServerLost = false;
        if (shown) {
            readout.Empty();
            m_waveShow.m_wndCaption.Invalidate(TRUE);
        }
    }
    return 1;
}

LRESULT CAudioManagerWnd::OnAudioState(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    ShowRecordState();
    return 1;
}

void CAudioManagerWnd::ShowRecordState()
{
    if (g_pAudioManager == nullptr || m_toolBar.m_hWnd == nullptr)
        return;
    const int index = m_toolBar.CommandToIndex(ID_TB_RECORD);
    const bool recording = g_pAudioManager->IsState(AUDIO_RECORD_TEMP) != 0;
    if (((m_toolBar.GetButtonStyle(index) & TBBS_CHECKED) != 0) == recording)
        return;
    // The toolbar keeps a check button down through SetButtonStyle; it comes
    // up by turning it into a plain button for a moment.
    if (!recording)
        m_toolBar.SetButtonStyle(index, TBBS_BUTTON);
    m_toolBar.SetButtonStyle(index, TBBS_CHECKBOX | (recording ? TBBS_CHECKED : 0));
}

void CAudioManagerWnd::ClearViews()
{
    for (CWaveShow* pView : {static_cast<CWaveShow*>(&m_waveShow), static_cast<CWaveShow*>(&m_reflect)}) {
        const int layerHeight = pView->m_rcPlot.bottom - pView->m_rcPlot.top - 4;
        pView->m_dcTrace.BitBlt(0, 0, pView->m_nPlotWidth, layerHeight, &pView->m_dcBack, 0, 0, SRCCOPY);
        pView->Invalidate(TRUE);
        pView->m_wndCaption.m_strReadout.Empty();
        pView->m_wndCaption.Invalidate(TRUE);
    }
}

void CAudioManagerWnd::OnPaint()
{
    CPaintDC dc(this);
}

void CAudioManagerWnd::OnDestroy()
{
    // Also when the window goes with its parent rather than through its
    // owner's delete: the audio manager must not outlive the window it
    // notifies.
    StopAudio();
    CWnd::OnDestroy();
}

BOOL CAudioManagerWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (g_pAudioManager != nullptr) {
        switch (wParam) {
        case ID_TB_PLAY:
            if (g_pAudioManager->IsState(AUDIO_PLAY_TEMP))
                g_pAudioManager->SetState(AUDIO_STOP_PLAY);
            else
                g_pAudioManager->SetState(AUDIO_PLAY_TEMP);
            break;
        case ID_TB_STOP:
            g_pAudioManager->SetState(AUDIO_STOP_PLAY);
            break;
        case ID_TB_RECORD:
            if (g_pAudioManager->IsState(AUDIO_RECORD_TEMP))
                g_pAudioManager->SetState(AUDIO_STOP_RECORD_TEMP);
            else
                g_pAudioManager->SetState(AUDIO_RECORD_TEMP);
            // The click toggled the button; the state decides how it looks.
            ShowRecordState();
            break;
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}
