// SPDX-License-Identifier: GPL-3.0-or-later
// The audio manager window: the upper area of the main dialog. It creates and
// owns the one audio manager (g_pAudioManager), hosts the waveform view above
// the spectrum view and the transport toolbar along its bottom edge, and is
// the audio manager's notification window: it routes the buffers of the
// displayed side to both views and, as floats, to every registered buffer
// sink (the "测量" tab's measured input, which hands them on to the
// instruments while it follows this side), rescales the spectrum view when a format or
// the display source changes, says so in the waveform view's caption while
// the sound server is away or stalled, and keeps the record button in step
// with the state word. The main dialog creates it in its display frame; the
// control panel sends it WM_AUDIO_FORMAT.
#pragma once

#include "platform/wnd/CToolBar.h"
#include "platform/wnd/CWnd.h"
#include "views/BufferSink.h"
#include "views/Reflect.h"
#include "views/WaveShow.h"

#include <vector>

// Toolbar commands, in button order; buttons 2 to 4 show as a gap.
constexpr UINT ID_TB_PLAY = 1000;
constexpr UINT ID_TB_STOP = 1001;
constexpr UINT ID_TB_PAUSE = 1002;
constexpr UINT ID_TB_REWIND = 1003;
constexpr UINT ID_TB_FORWARD = 1004;
constexpr UINT ID_TB_RECORD = 1005;

class CAudioManagerWnd : public CWnd, public CBufferSource {
  public:
    CAudioManagerWnd();
    ~CAudioManagerWnd() override;

    // Creates the toolbar, the audio manager (capture starts) and the two
    // views laid out in lpRect (client coordinates of this window). Returns 0,
    // doing nothing, when this window has not been created.
    BOOL CreateContents(LPRECT lpRect);

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The instruments that follow the shown side (CBufferSource): every
    // buffer of it, and the sound server's loss.
    void AddBufferSink(CBufferSink* pSink) override;
    void RemoveBufferSink(CBufferSink* pSink) override;
    CString LostText() const override;
    // Sinks registered now, for tests.
    int BufferSinkCount() const { return m_sinks.Count(); }
    // The sound server is gone (told) and not back yet.
    bool ServerLost() const { return m_bServerLost; }

    CWaveShow m_waveShow;
    CReflect m_reflect;
    CToolBar m_toolBar;

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPlayData(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordData(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioFormat(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioServer(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioState(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnDestroy();

  private:
    // Draws one buffer in both views.
    void ShowBuffer(WPARAM wParam, LPARAM lParam);
    // Hands one buffer, as floats, to every sink that is registered when it
    // starts and still is when its turn comes.
    void HandOut(const short* pSamples, int nBytes, const WAVEFORMATEX& wfx, int nSide);
    // Both views back to their empty grid, read-outs cleared.
    void ClearViews();
    // Stops all audio and deletes the audio manager, once.
    void StopAudio();
    // The record button down exactly while recording to the scratch file.
    void ShowRecordState();

    // True from the sound server's loss until it is back: buffers still in
    // the queue from before are old and are not drawn over the notice.
    bool m_bServerLost = false;
    CBufferSinkList m_sinks;
    std::vector<float> m_frames; // the buffer handed out, as floats
};

// WM_RECORD_DATA messages counted while the capture side is shown; 0 at
// program start and never reset, so one captured buffer in four is drawn
// across switches of the display source.
extern int g_nRecordDataCount;
