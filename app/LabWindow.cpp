/*
 * Shows the audio stream as a waveform above a spectrum, and owns the global audio manager for as
 * long as the window lives. CreateMain makes the window first, since the manager is given its
 * handle, and then the two views. Messages carrying played or captured samples are drawn when
 * their direction is the one on show, and a format message rescales the spectrum. Handlers check
 * the global pointer because the manager is deleted, and the pointer cleared, when the window is
 * destroyed.
 */
#include "app/LabWindow.h"

#include "audio/AudioManager.h"
#include "platform/wnd/MessageLoop.h"

namespace {

constexpr int kClientWidth = 700;
constexpr int kClientHeight = 450;

// Half the sample rate divided by 100: 240 at 48000 Hz.
float SpectrumTickValue(DWORD rate) { return static_cast<float>(rate * 0.5 / 100.0); }

}  // namespace

CLabWindow::CLabWindow() = default;

CLabWindow::~CLabWindow()
{
    // Usually a second call after OnDestroy; the cleared pointer then makes it do nothing.
    StopAudio();
}

void CLabWindow::StopAudio()
{
    if (g_pAudioManager != nullptr) {
        g_pAudioManager->SetState(AUDIO_STOP_ALL);
        delete g_pAudioManager;
        g_pAudioManager = nullptr;
    }
}

BOOL CLabWindow::CreateMain()
{
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                                      nullptr);
    if (!CreateEx(0, cls, "Morvel", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 100, 100,
                  kClientWidth, kClientHeight, nullptr, 0))
        return FALSE;
    g_pAudioManager = new CAudioManager(m_hWnd);

    // The views' layout: a margin at the top, a strip at the bottom, widths
    // that leave whole multiples of 100 pixels for the plots.
    RECT rc;
    GetClientRect(&rc);
    const int top = rc.top + 6;
    const int bottom = rc.bottom - 34;
    const int h = bottom - top - 10;
    // What the width has beyond 6 plus a multiple of 100, split between both sides. A client width
    // of 694 gives r = 88, left = 44 and right = 650: 606 wide, or 600 plus 6.
    const int r = (rc.right - rc.left - 6) % 100;
    const int left = rc.left + r / 2;
    const int right = rc.right - r / 2;
    const int k = (2 * h) / 3;
    m_waveShow.Create(WS_CHILD | WS_VISIBLE, RECT{left, top, right, bottom - k}, this, 1000);
    m_reflect.Create(WS_CHILD | WS_VISIBLE, RECT{left, bottom - k + 5, right, bottom}, this, 1000);
    m_reflect.SetScale(0.0f, SpectrumTickValue(g_pAudioManager->ShownFormat().nSamplesPerSec));
    return TRUE;
}

const CMessageMap* CLabWindow::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_PLAY_DATA, &CLabWindow::OnPlayData>(),
        MapMessage<WM_RECORD_DATA, &CLabWindow::OnRecordData>(),
        MapMessage<WM_AUDIO_FORMAT, &CLabWindow::OnAudioFormat>(),
        MapMessage<WM_DESTROY, &CLabWindow::OnDestroy>(),
    };
    static const CMessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

LRESULT CLabWindow::OnPlayData(WPARAM wParam, LPARAM lParam)
{
    if (g_pAudioManager != nullptr && g_pAudioManager->m_nShowSource.load() == AUDIO_DIR_PLAY) {
        m_waveShow.DrawTrace(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam));
        m_reflect.ShowSpectrum(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam));
    }
    return 1;
}

LRESULT CLabWindow::OnRecordData(WPARAM wParam, LPARAM lParam)
{
    if (g_pAudioManager == nullptr)
        return 1;  // the copy went with the audio manager
    // One captured buffer in four is shown.
    if (g_pAudioManager->m_nShowSource.load() == AUDIO_DIR_RECORD && m_nRecordDataCount++ % 4 == 0) {
        m_waveShow.DrawTrace(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam));
        m_reflect.ShowSpectrum(reinterpret_cast<const short*>(wParam), static_cast<int>(lParam));
    }
    // Outside the condition on purpose: buffers that are not drawn have to be released too.
    g_pAudioManager->ReleaseRecordCopy(reinterpret_cast<const void*>(wParam));
    return 1;
}

LRESULT CLabWindow::OnAudioFormat(WPARAM wParam, LPARAM)
{
    // The spectrum view is created after the manager, so a format message may find it without a
    // window.
    if (g_pAudioManager == nullptr || m_reflect.m_hWnd == nullptr)
        return 1;
    // Only a change of the side on show moves the spectrum's scale.
    if (static_cast<int>(wParam) == g_pAudioManager->m_nShowSource.load())
        m_reflect.SetScale(0.0f, SpectrumTickValue(g_pAudioManager->ShownFormat().nSamplesPerSec));
    return 1;
}

void CLabWindow::OnDestroy()
{
    StopAudio();
    PostQuitMessage(0);
}
