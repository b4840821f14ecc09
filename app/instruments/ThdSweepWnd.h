// SPDX-License-Identifier: GPL-3.0-or-later
// The distortion sweeps' window ("失真扫描"): a resizable top-level window
// that sweeps THD against frequency (频率: from, to, steps an octave, level)
// or against level (电平: frequency, from level, to level, step, load in Ω)
// with the command line's engine (CThdSweepRunner over ThdSweepSource and
// ThdSweepCapture): the sweep plays on the chosen output through a stream of
// its own and is measured from the "测量" tab's shared input, whose buffers
// come while the window is open. The plot (CThdSweepView) shows THD+N, THD or
// one of H2..H5 in dB or %, the 1 % THD+N level of a level sweep with its
// watts into the load once the output is calibrated, and a cursor that reads
// a step; CSV (the command line's columns) and PNG export; the status line
// says how far the sweep is and how it ended. Size and choices are kept in
// the profile's "thd_sweep" section. The page (or a test) creates it and
// opens it with Open().
#pragma once

#include "analysis/ThdSweepResult.h"
#include "app/instruments/ThdSweepRunner.h"
#include "app/instruments/ToolWindow.h"
#include "platform/wnd/CComboBox.h"
#include "views/ThdSweepView.h"

#include <string>

class CThdSweepWnd : public CToolWindow {
  public:
    // pSource: the buffers' source (not owned; it outlives the window).
    CThdSweepWnd(CWnd* pOwner, CBufferSource* pSource);
    ~CThdSweepWnd() override;

    void OnInputBuffer(const InputBuffer& buffer) override;
    // The input stopped: a sweep under way is given up.
    void OnInputLost(const CString& why) override;

    // The output the sweep plays on (none: the default) and its resolution,
    // from the next sweep on.
    void SetOutput(const std::string& device, SampleFormat format);
    // "开始" and "停止".
    void Start();
    void Stop();

    enum class State {
        Idle,
        Waiting,  // for the first buffer, to learn the rate and the channel
        Sweeping, // the sweep plays and is measured
    };
    State GetState() const { return m_state; }
    // The sweep shown (the one under way, or the last one).
    const ThdSweepResult& Result() const { return m_view.Result(); }
    // What the status line says: a notice of the sound server first.
    CString StatusText() const;
    // Writes the rows as CSV or the plot as PNG; FALSE after saying why.
    BOOL ExportTo(bool bPng, LPCSTR lpszPath);

    CThdSweepView m_view;
    CComboBox m_cbMode;
    CComboBox m_cbSteps;
    CComboBox m_cbFigure;
    CComboBox m_cbUnit;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnStartStop();
    void OnChoiceChanged();
    void OnExportCsv();
    void OnExportPng();

  private:
    // The plan the fields ask for at nRate Hz; false with why when a field
    // holds no value in its range.
    bool ReadPlan(int nRate, ThdSweepPlan& plan, CString& why);
    bool ReadField(UINT nID, const char* pszName, double dMin, double dMax, double& rValue, CString& why);
    void Begin(const InputBuffer& buffer);
    // The sweep has ended: what the status line says of it.
    void Ended();
    CString OnePercentText() const;
    void ShowStatus(const CString& text);
    void ShowSourceNotice(const CString& notice) override;
    void LayOut(int cx, int cy);
    void SaveFields();

    CThdSweepRunner m_runner;
    State m_state = State::Idle;
    std::string m_strOutput;
    SampleFormat m_outputFormat = SampleFormat::S16;
    int m_nRate = 0;         // of the sweep under way or shown, Hz
    double m_dLoadOhms = 0;  // of the sweep shown; 0: none
    double m_dVoltsAtFs = 0; // the output's calibration at m_nRate; 0: none
    int m_nRowsHeight = 0;   // pixels of the two rows of controls
    CString m_strStatus;
    CString m_strSourceNotice;
};
