// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's window ("信号发生器"): per channel the shape,
// frequency, level (dBFS, or Vrms/Vpp on a calibrated output), DC offset and
// duty cycle, the right channel's phase against the left, bursts and
// sweeps; 开始 and 停止; a read-out of what plays and a status line. It plays
// FunctionGenerator on the chosen output in a playback stream of its own,
// at the rate of the "测量" tab's input (whose buffers it gets as a
// CToolWindow while open; 48000 Hz before one came). A typed value is taken
// when it is typed out (Enter, or leaving the field), a list's or a check
// box's at once, and reaches the playing stream through the engine's
// handover, without a click; a value that is no number or out of range is
// refused in the status line, naming the field and its range, and the field
// shows the last good value again. It never starts by itself, starts at
// -20 dBFS when nothing is kept, keeps its settings in the profile's
// "generator" section (GeneratorProfile), and stops when it closes, when
// the output or the sound server is lost (said once in the status line),
// never waiting on the server for longer than CPlayStream's bounded stop.
// Whoever opens it (the measurement page) makes it with the page's input
// and keeps it; the tests open it directly.
#pragma once

#include "app/instruments/GeneratorFields.h"
#include "app/instruments/ToolWindow.h"
#include "audio/FunctionGenerator.h"
#include "audio/PlayStream.h"
#include "platform/core/UiTimer.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"

#include <memory>
#include <string>

class CGeneratorWnd : public CToolWindow {
  public:
    // pSource: the buffers' source (not owned; it outlives the window).
    CGeneratorWnd(CWnd* pOwner, CBufferSource* pSource);
    ~CGeneratorWnd() override;

    // Learns the rate to play at from the input's buffers.
    void OnInputBuffer(const InputBuffer& buffer) override;
    // The generator plays on whatever happens to the input.
    void OnInputLost(const CString& /*why*/) override {}

    // The output it plays on (none: the default) and its resolution, from
    // the next start on.
    void SetOutput(const std::string& device, SampleFormat format)
    {
        m_strOutput = device;
        m_outputFormat = device.empty() ? SampleFormat::S16 : format;
    }

    bool IsPlaying() const { return m_output.IsPlaying(); }
    // What plays, or would play at the next start: the last good values.
    const GeneratorSettings& Settings() const { return m_settings; }
    // Hz it plays at (or would start at).
    int Rate() const { return m_nPlayRate > 0 ? m_nPlayRate : m_nInputRate; }
    CString ReadoutText() const;
    CString StatusText() const;

    CComboBox m_cbUnit, m_cbShape[2], m_cbScale;
    CButton m_chkLink, m_chkBurst, m_chkSweep, m_chkRepeat;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnDestroy();

    void OnStart();
    void OnStop();
    // A field typed out, a list's choice or a check box clicked.
    void OnChange(UINT nID);

  private:
    GeneratorFields::Context Context() const;
    // Every control shows m_settings (and the unit); the fields that do not
    // count for the shapes and links chosen are greyed.
    void ShowAll();
    // ShowAll, without taking what it sets as changes.
    void Show();
    // What the lists and check boxes say, into s.
    void ReadChoices(GeneratorSettings& s) const;
    void StopPlaying(const CString& status);
    // While playing: the output or the server lost stops it.
    void CheckOutput();
    void ShowStatus(const CString& text);
    void ShowSourceNotice(const CString& notice) override;

    GeneratorSettings m_settings;       // the last good values
    LevelUnit m_unit = LevelUnit::Dbfs; // as chosen; dBFS shows while the output is not calibrated
    bool m_bShowing = false;
    std::unique_ptr<FunctionGenerator> m_pGenerator; // while playing
    CPlayStream m_output;
    CUiTimer m_outputTimer;  // runs while playing
    std::string m_strOutput; // empty: the default output
    SampleFormat m_outputFormat = SampleFormat::S16;
    int m_nInputRate = 48000; // Hz of the input's newest buffer
    int m_nPlayRate = 0;      // Hz of the stream playing; 0 when stopped
    CString m_strStatus;
    CString m_strSourceNotice;

    // How often a playing stream is looked at, in ms.
    static constexpr int kOutputCheckMs = 100;
};
