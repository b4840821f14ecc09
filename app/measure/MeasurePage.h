// SPDX-License-Identifier: GPL-3.0-or-later
// The "测量" page on the main dialog's second tab: a frequency counter, the
// levels of both channels in dBFS (and volts once calibrated), the
// distortion of the strongest tone on the channel measured, the test tone,
// calibration and export. It owns the one input every instrument measures
// from (CMeasuredInput: the side the views show, or the device chosen under
// "输入…") and measures its buffers about four times a second. It opens the
// tool windows, which join that input themselves and read the calibration
// from the page.
// Created by CZelkDlg, which shows it while its tab is selected.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/ResidualBurstWatch.h"
#include "analysis/ToneAnalyzer.h"
#include "app/common/SignalHistory.h"
#include "app/input/MeasuredInput.h"
#include "app/instruments/CalibrationSource.h"
#include "audio/TestTone.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CDialog.h"
#include "views/BufferSink.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAudioManager;
class CAudioManagerWnd;
class CImdWnd;
class CThdSweepWnd;
class CGeneratorWnd;
class CImpedanceWnd;
class CLogWnd;
class CResponseWnd;
class CScopeWnd;
class CSpectrumWnd;

class CMeasurePage : public CDialog, public CBufferSink, public CCalibrationSource {
  public:
    CMeasurePage(CAudioManager* pManager, CAudioManagerWnd* pAudioWnd);
    ~CMeasurePage() override;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    void OnInputBuffer(const InputBuffer& buffer) override;
    void OnInputLost(const CString& why) override;

    // What the read-outs show now, for the calibration dialog and tests.
    const ToneReport& LastReport() const { return m_report; }
    const ChannelLevels& LastLevels(int nChannel) const { return m_levels[nChannel & 1]; }
    // Measures what the history holds now (the page was just shown).
    void UpdateNow();
    // Analyses run so far.
    int UpdateCount() const { return m_nUpdates; }
    // Sample rate of the side measured now; 0 before the first buffer.
    int MeasuredRate() const { return m_history.Rate(); }
    // The calibration factors for the present capture and playback rates.
    Calibration CurrentCalibration() const override;
    // Exports kind nKind (0 spectrum CSV, 1 waveform CSV, 2 waveform WAV, 3
    // picture of the views) to a path; FALSE after saying why in a box.
    BOOL ExportTo(int nKind, LPCSTR lpszPath);
    // The spectrum window while it is open, else null.
    CSpectrumWnd* SpectrumWindow() const;
    CScopeWnd* ScopeWindow() const;
    CResponseWnd* ResponseWindow() const;
    CLogWnd* LogWindow() const;
    CImdWnd* ImdWindow() const;
    CThdSweepWnd* SweepWindow() const;
    CGeneratorWnd* GeneratorWindow() const;
    CImpedanceWnd* ImpedanceWindow() const;
    // The rate the input (bInput) or the output is calibrated at: a chosen
    // device's, else the main window's.
    unsigned CalibrationRate(bool bInput) const;
    // The channel measured: 0 left, 1 right.
    int MeasuredChannel() const { return m_nChannel; }
    // The input every instrument of the page measures from.
    CMeasuredInput& Input() { return m_input; }
    // Measures from now on what choice says (not kept: "输入…" keeps it).
    void ChooseInput(const InputChoice& choice);

    // Frames of one analysis window.
    static constexpr int kWindow = ToneAnalyzer::kStandardWindow;

    CComboBox m_cbExportKind;
    CTestTone m_testTone;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape in a page do not close it.
    void OnOK() override {}
    void OnCancel() override {}

    void OnTone();
    void OnCalibrate();
    void OnExport();
    void OnChangeToneLevel();
    void OnChangeToneFrequency();
    void OnSpectrum();
    void OnScope();
    void OnResponse();
    void OnInput();
    void OnLog();
    void OnImd();
    void OnSweep();
    void OnGenerator();
    void OnImpedance();
    // The main dialog, which owns the page's windows so that they stay above it.
    CWnd* TopWindow();

  private:
    // Runs the analysis on what the history holds and updates the read-outs.
    void Update();
    // Breaks (a gap, lost samples, a click) in the newest nSamples of
    // m_window, at the tone m_report found.
    int BreaksInWindow(int nSamples);
    void ShowReadouts();
    // THD, THD+N, SNR and the harmonics of a report; dashes for none.
    void ShowDistortion(const ToneReport* pReport);
    // The test tone's level typed in the edit, in dBFS ("-6", or "0.5V" once
    // the output is calibrated); false when the text is no such level.
    bool ReadToneLevel(double& rDbfs) const;
    bool ReadToneFrequency(double& rHz) const;
    void ShowToneVolts();
    // The distortion's heading names the channel measured.
    void ShowChannel();
    void OnInputNotice(const CString& notice);

    CAudioManager* m_pManager;     // not owned
    CAudioManagerWnd* m_pAudioWnd; // not owned
    // Before the tool windows, which leave it as they go.
    CMeasuredInput m_input;
    CString m_strInputNotice;         // what is wrong with a chosen device, or empty
    int m_nChannel = 0;               // measured: 0 left, 1 right
    SignalHistory m_history{kWindow}; // the side measured, at its rate (0: nothing yet)
    ToneAnalyzer m_analyzer;
    std::vector<float> m_window;               // one channel's newest samples, kWindow long
    std::vector<float> m_lastBuffer;           // the last buffer, in 16-bit steps, for export
    SampleFormat m_format = SampleFormat::S16; // the resolution it came in
    uint64_t m_nFramesAtUpdate = 0;
    bool m_bHaveReport = false;
    int m_nUpdates = 0;
    int m_nWindowUsed = 0;              // samples of the last distortion analysis
    int m_nBreaks = 0;                  // runs of broken blocks in that window (ResidualBursts)
    bool m_bStarting = false;           // the signal began inside that window, after quiet
    std::vector<float> m_windowSamples; // the window in 16-bit steps, for the breaks
    ResidualBurstWatch m_breaks;
    ToneReport m_report;
    double m_dFrequency = 0; // from the shorter window that settles in under a second
    ChannelLevels m_levels[2];
    std::unique_ptr<CSpectrumWnd> m_pSpectrum; // made on the first "频谱…"
    std::unique_ptr<CScopeWnd> m_pScope;       // made on the first "示波器…"
    // Made on the first "频率响应…" and kept, with its last result, after it
    // is closed.
    std::unique_ptr<CResponseWnd> m_pResponse;
    std::unique_ptr<CLogWnd> m_pLog;             // made on the first "记录…", kept with its plot
    std::unique_ptr<CImdWnd> m_pImd;             // made on the first "互调…"
    std::unique_ptr<CThdSweepWnd> m_pSweep;      // made on the first "失真扫描…", kept with its last sweep
    std::unique_ptr<CGeneratorWnd> m_pGenerator; // made on the first "信号发生器…"
    std::unique_ptr<CImpedanceWnd> m_pImpedance; // made on the first "阻抗…", kept with its last curve
};
