// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum analyser window ("频谱…" on the measurement page): a
// resizable top-level window with the dB spectrum view of the channel
// measured (the left one unless "输入…" chose the right) under a row of
// controls (transform size, window, averaging, peak hold, log axis, scale
// top and range, waterfall) and CSV and PNG export; or, chosen under "显示",
// the octave analyser's bands (1/1 to 1/12 octave, A, C or Z weighted, Leq
// over a time or until 复位) in place of the spectrum, and "麦克风…" for the
// measurement microphone's calibrations (CSpectrumOctave), which apply to
// both pictures. Its size and settings are kept in the profile's "spectrum"
// section. The measurement page creates
// it and closes it when the page goes; the page's measured input hands it
// the buffers while it is open.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/DbSpectrum.h"
#include "app/common/SignalHistory.h"
#include "app/instruments/CalibrationSource.h"
#include "app/instruments/SpectrumOctave.h"
#include "app/instruments/ToolWindow.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "views/DbSpectrumView.h"

#include <string>
#include <vector>

class CSpectrumWnd : public CToolWindow {
  public:
    // pSource: the buffers' source; pCalibration: where the levels in volts
    // come from, or null for none. Neither is owned; both outlive the window.
    CSpectrumWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration);
    ~CSpectrumWnd() override;

    // One buffer of the measured side, handed by the audio manager window
    // while the window is open.
    void OnInputBuffer(const InputBuffer& buffer) override;
    // No more buffers until the source is back: forgets what it holds.
    void OnInputLost(const CString& why) override;
    // The window's title, which says when the sound server is gone or the
    // input stalled: the spectrum's read-outs are drawn inside the view.
    CString Title() const;

    // The spectrum as the export writes it: "frequency_hz,dbfs,below_floor"
    // and one line per bin. A bin below the floor (FloorDbfs) gives the
    // floor as its level and 1 in the last column, 0 otherwise: the levels
    // stay numbers, and readers of the first two columns read on.
    std::string SpectrumCsv() const;
    // The lowest level the window states, dBFS: DbSpectrum::FloorDbfs of its
    // 16-bit input.
    static double FloorDbfs();
    // Writes the CSV or the view's picture (bPng) to a path; FALSE after
    // saying why in a box.
    BOOL ExportTo(bool bPng, LPCSTR lpszPath);

    const DbSpectrum& Spectrum() const { return m_spectrum; }
    // Spectra drawn so far.
    int Redraws() const { return m_nRedraws; }

    CDbSpectrumView m_view;
    CComboBox m_cbSize;
    CComboBox m_cbWindow;
    CComboBox m_cbAveraging;
    CButton m_chkPeakHold;
    CButton m_chkLogAxis;
    CButton m_chkWaterfall;
    CComboBox m_cbBands;
    CComboBox m_cbWeighting;
    CComboBox m_cbLeq;

    // The octave analyser and the microphone, which "麦克风…" loads, clears
    // and calibrates; OctaveShown: the bands are shown in place of the
    // spectrum.
    CSpectrumOctave& Octave() { return m_octave; }
    bool OctaveShown() const;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();

    void OnSettingsChanged();
    void OnScaleChanged();
    void OnExportCsv();
    void OnExportPng();
    void OnLeqReset();
    void OnMicrophone();

  private:
    // One buffer: nBytes of interleaved 16-bit stereo at nRate Hz; cal gives
    // volts when bInput (a captured buffer) and the input is calibrated.
    void Feed(const float* pFrames, int nFrames, int nRate, bool bInput, const Calibration& cal);
    // The settings of the controls into the analysis and the view.
    void ApplySettings();
    void ApplyAxis();
    void ApplyScale();
    void ApplyOctave();
    void LayOutView(int cx, int cy);
    void ShowSourceNotice(const CString& notice) override;

    DbSpectrum m_spectrum;
    CSpectrumOctave m_octave;
    SignalHistory m_history{DbSpectrum::kMaxSize}; // at the buffers' rate (0: none yet)
    std::vector<float> m_samples;                  // the newest transform's samples
    bool m_bVolts = false;                         // levels shown in dBV
    double m_dVoltsOffsetDb = 0;                   // dBV minus dBFS when m_bVolts
    double m_dTopDb = 0;                           // scale top, in the unit shown
    double m_dRangeDb = 120;                       // scale range, dB
    int m_nRowHeight = 0;                          // pixels above the view: the controls' rows
    int m_nRedraws = 0;
    CString m_strTitle;                             // the template's, without a notice; empty until one is shown
    double m_dPictureCredit = 0;                    // seconds of signal not yet spent on pictures
    double m_dSignalSeconds = 0;                    // of the buffers fed since the window opened
    bool m_bSignalBroken = false;                   // the source went or stalled since the last picture
    int m_nChannel = 0;                             // the channel measured: 0 left, 1 right
    const CCalibrationSource* const m_pCalibration; // not owned
};
