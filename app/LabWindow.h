// The program's main window while the control panel and toolbar are still to
// come: it owns the audio manager (capture starts with it), shows the waveform
// view above the spectrum view, routes the audio manager's buffers to both
// views, and ends the program when it is closed.
#pragma once

#include "platform/wnd/CWnd.h"
#include "views/Reflect.h"
#include "views/WaveShow.h"

class CLabWindow : public CWnd {
public:
    CLabWindow();
    ~CLabWindow() override;

    BOOL CreateMain();

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    LRESULT OnPlayData(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordData(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioFormat(WPARAM wParam, LPARAM lParam);
    void OnDestroy();

private:
    void StopAudio();

    CWaveShow m_waveShow;
    CReflect m_reflect;
    int m_nRecordDataCount = 0;
};
