// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope window ("示波器…" on the measurement page): a resizable
// top-level window with the triggered trace of the measured side's two
// channels under two rows of controls (timebase; trigger channel, slope,
// level, mode and position; run/stop; each channel shown or not, its scale
// and offset; XY; the residual of the measured channel, its fundamental
// taken out, shown or not and its gain) and over the automatic measurements and the cursors'
// read-out. Scales and levels are in volts once the input is calibrated,
// else in fractions of full scale. Its size and settings are kept in the
// profile's "scope" section. The measurement page creates it and closes it
// when the page goes; the audio manager window hands it the buffers while
// it is open.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/ScopeMeasure.h"
#include "app/instruments/CalibrationSource.h"
#include "app/instruments/ScopeAcquisition.h"
#include "app/instruments/ScopeReadout.h"
#include "app/instruments/ScopeResidual.h"
#include "app/instruments/ToolWindow.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "views/ScopeView.h"

#include <string>
#include <vector>

class CScopeWnd : public CToolWindow {
  public:
    using Mode = CScopeAcquisition::Mode;

    // pSource: the buffers' source; pCalibration: where the levels in volts
    // come from, or null for none. Neither is owned; both outlive the window.
    CScopeWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration);
    ~CScopeWnd() override;

    // One buffer of the measured side, handed by the audio manager window
    // while the window is open.
    void OnInputBuffer(const InputBuffer& buffer) override;
    // No more buffers until the source is back: forgets what it holds.
    void OnInputLost(const CString& why) override;

    bool IsRunning() const { return m_bRunning; }
    Mode GetMode() const;
    // Sweeps shown so far, and how many of them a trigger started.
    int Sweeps() const { return m_nSweeps; }
    int TriggeredSweeps() const { return m_nTriggeredSweeps; }
    // Where the shown sweep's trigger is, in frames since the stream (re)started; NaN for a free-running one.
    double ShownTrigger() const { return m_dShownTrigger; }
    const ScopeMeasurements& Measurements() const { return m_measurements; }
    // The shown sweep as the export writes it: "time_s,left_<unit>,right_<unit>".
    std::string RecordCsv() const;
    // Writes the sweep as CSV or WAV, or the view's picture; FALSE after
    // saying why in a box.
    enum class Export { Csv, Wav, Png };
    BOOL ExportTo(Export kind, LPCSTR lpszPath);

    CScopeView m_view;
    CComboBox m_cbTimebase;
    CComboBox m_cbTriggerChannel;
    CComboBox m_cbSlope;
    CComboBox m_cbMode;
    CComboBox m_cbScale[2];
    CButton m_chkShow[2];
    CButton m_chkXY;
    CButton m_chkResidual;
    CComboBox m_cbResidualGain;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();

    void OnSettingsChanged();
    void OnTextChanged();
    void OnRunStop();
    void OnExportCsv();
    void OnExportWav();
    void OnExportPng();

  private:
    // One buffer: nBytes of interleaved 16-bit stereo at nRate Hz; cal gives
    // volts when bInput (a captured buffer) and the input is calibrated.
    void Feed(const InputBuffer& buffer, bool bInput, const Calibration& cal);
    void ApplySettings();
    void ApplyTrigger();
    // Opening (ScopeWndSetup.cpp): the lists filled and the settings
    // restored, the controls named, the view made, the typed values shown.
    void RestoreChoices();
    void NameControls();
    void MakeView();
    void ShowTypedValues();
    void FillScales();
    void LayOut(int cx, int cy);
    // Shows the sweep that starts at frame dStart (fraction included).
    void ShowSweep(double dStart, bool bTriggered);
    // The headline and the read-outs; bNow false (a new sweep) updates the
    // measurements' text only every fifth of a second.
    void ShowReadouts(bool bNow = true);
    // The sound server gone or the input stalled: said in the measurement
    // line in place of figures that are no longer live.
    void ShowSourceNotice(const CString& notice) override;
    void SetRunning(bool bRunning);
    double SweepFrames() const;
    // The channel the measurements and the residual are of: the trigger's
    // when it is shown, else the one shown.
    int MeasuredChannel() const;
    int ResidualGain() const;
    bool ResidualShown() const;
    double VoltsPerFs() const { return m_bVolts ? m_dVoltsPerFs : 0.0; }
    // A level typed in the trigger channel's unit, as full scale.
    bool ParseLevel(const CString& text, double& rFs) const;
    void ShowLevelText();

    CScopeAcquisition m_acquisition;
    int m_nRate = 0;
    bool m_bVolts = false;
    double m_dVoltsPerFs = 0; // volts at a full-scale sample when m_bVolts
    bool m_bRunning = true;
    double m_dLevel = 0;      // trigger level, full scale
    double m_dPosition = 0.5; // where the trigger falls in the sweep
    double m_dOffset[2] = {0, 0};
    double m_dShownTrigger = 0; // NaN: the sweep shown runs free
    double m_dShownStart = 0;   // frame where the sweep shown starts
    int m_nMeasured = 0;        // the channel the measurements are of
    int m_nSweeps = 0;
    int m_nTriggeredSweeps = 0;
    bool m_bSettingText = false;               // the program writes an edit: no EN_CHANGE handling
    std::vector<float> m_shownFrames;          // the sweep shown, in 16-bit steps
    SampleFormat m_format = SampleFormat::S16; // the resolution it came in
    ScopeMeasurements m_measurements{};
    CScopeReadout m_readout;
    CScopeResidual m_residual;
    CString m_strSourceNotice; // empty while buffers come
    CString m_strMeasure;      // the texts shown now

    CString m_strCursors;
    int m_nRowsHeight = 0;
    int m_nReadoutHeight = 0;
    const CCalibrationSource* const m_pCalibration; // not owned
};
