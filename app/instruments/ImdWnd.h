// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation window ("互调"): the standard (SMPTE/DIN or CCIF), the
// two tones, their ratio and level, 开始 and 停止, the figures (IMD in % and
// dB, the orders, each product), the spectrum around the products of the
// newest window and a status line. It plays the two tones
// (TwoToneSource) on the chosen output through a playback stream of its own
// and measures them on the "测量" tab's input (CMeasuredInput, whose
// buffers it gets as a CToolWindow while open) with CImdMeter, the same
// analysis the command line's --measure-imd runs. Its settings are kept in
// the profile's "imd" section. Whoever opens it (the measurement page) makes
// it with the page's input and keeps it; the tests open it directly.
#pragma once

#include "analysis/DbSpectrum.h"
#include "app/instruments/ImdMeter.h"
#include "app/instruments/ToolWindow.h"
#include "audio/PlayStream.h"
#include "platform/wnd/CComboBox.h"
#include "views/DbSpectrumView.h"

#include <string>

class CImdWnd : public CToolWindow {
  public:
    // pSource: the buffers' source (not owned; it outlives the window).
    CImdWnd(CWnd* pOwner, CBufferSource* pSource);
    ~CImdWnd() override;

    void OnInputBuffer(const InputBuffer& buffer) override;
    // The input is lost: the measurement stops and the status says why.
    void OnInputLost(const CString& why) override;

    // The output the tones play on (none: the default) and its resolution,
    // from the next start on.
    void SetOutput(const std::string& device, SampleFormat format)
    {
        m_strOutput = device;
        m_outputFormat = device.empty() ? SampleFormat::S16 : format;
    }

    enum class State {
        Idle,
        Waiting,   // for a buffer, to learn the input's rate
        Measuring, // the tones play and each window is analysed
    };
    State GetState() const { return m_state; }
    const CImdMeter& Meter() const { return m_meter; }
    // What the read-out and the status line say.
    CString ReadoutText() const;
    CString StatusText() const;
    // Writes the figures shown as the command line's CSV (ImdCsv) to a
    // path; FALSE after saying why in a box (none yet, or the file).
    BOOL ExportTo(LPCSTR lpszPath);

    CComboBox m_cbStandard;
    CDbSpectrumView m_view;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);

    void OnStart();
    void OnStop();
    void OnStandardChanged();
    void OnExportCsv();

  private:
    // The settings and level typed in; false after saying in the status line
    // which is wrong.
    bool ReadSettings(ImdSettings& settings, double& rLevel);
    // Shows the standard's own tones in the edits.
    void ShowTones(const ImdSettings& settings);
    // Waiting: starts the meter and the tones at the buffer's rate.
    void StartAt(int nRate, int nChannel);
    void StopAll(const CString& status);
    void ShowStatus(const CString& text);
    // The view's axis around the products, and the newest window's spectrum.
    void ShowAxis();
    void ShowSpectrum();
    void LayOut(int cx, int cy);
    void ShowSourceNotice(const CString& notice) override;

    State m_state = State::Idle;
    CImdMeter m_meter;
    CPlayStream m_output;
    std::string m_strOutput; // empty: the default output
    SampleFormat m_outputFormat = SampleFormat::S16;
    ImdSettings m_settings; // of the measurement started
    double m_dLevel = -6;   // its level, dBFS
    DbSpectrum m_spectrum;
    int m_nRowHeight = 0;    // pixels of the rows of controls above the view
    int m_nBottomHeight = 0; // of the read-out and the status line below it
    CString m_strStatus;
    CString m_strSourceNotice;
};
