// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window ("阻抗"): the wiring drawn (CWiringView), the
// reference resistor typed (10 Ω to 1 kΩ) and the sweep's level; 测量, and
// the two calibrations "两输入并联" (both inputs joined) and "器件短路" (the
// device shorted), each a sweep of its own kept in ImpedanceStore for the
// rate and applied to every later curve as `soundlab --measure-impedance`
// applies them; the curve (CImpedanceView, |Z| and phase), the loudspeaker's
// parameters beside it (ThieleSmall), the mechanical ones from a second
// sweep with an added mass or in a closed box of known volume, and export
// as CSV, .zma and PNG. The sweep and its analysis are CImpedanceSweep's,
// off the user-interface thread; the curve's accuracy is ImpedanceCurve's
// and ThieleSmall's (see their headers). Held through the window by
// tests/app on the loopback card in float samples, a woofer (Re 3.2 ohm,
// peak 43 ohm, Le 0.27 mH) behind 10 ohm: |Z| within 1 % and its phase
// within 1 degree from 10 Hz to 20 kHz, fs within 0.5 %, Re within 1 %, the
// Qs within 2 %, the added mass's and the closed box's Mms, Cms, BL and Vas
// within 2 %; the same with an inputs' mismatch of 4 % and a sample, or
// leads of 0.4 ohm, taken out by the calibrations. The window's own
// choices are kept in the settings' "impedance_wnd" section. Whoever opens
// it (the measurement page) makes it with the page's input and keeps it;
// the tests open it directly.
#pragma once

#include "analysis/ThieleSmall.h"
#include "app/instruments/ImpedanceExport.h"
#include "app/instruments/ImpedanceSweep.h"
#include "app/instruments/ToolWindow.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "views/ImpedanceView.h"
#include "views/WiringView.h"

#include <string>
#include <vector>

class CImpedanceWnd : public CToolWindow {
  public:
    // What a sweep is for.
    enum class Step {
        Curve,  // the device's curve and its parameters
        Joined, // the joined-inputs calibration
        Short,  // the shorted-device calibration
        Second, // the device again with its added mass or in its box
    };
    using Export = CImpedanceExport::Kind;
    // The reference resistor's range, ohms.
    static constexpr double kMinReferenceOhms = 10;
    static constexpr double kMaxReferenceOhms = 1000;

    // pSource: the buffers' source (not owned; it outlives the window).
    CImpedanceWnd(CWnd* pOwner, CBufferSource* pSource);
    ~CImpedanceWnd() override;

    void OnInputBuffer(const InputBuffer& buffer) override;
    // The input is lost: a sweep under way is given up.
    void OnInputLost(const CString& why) override;

    // The output the sweep plays on (none: the default) and its resolution,
    // from the next sweep on.
    void SetOutput(const std::string& device, SampleFormat format)
    {
        m_strOutput = device;
        m_outputFormat = device.empty() ? SampleFormat::S16 : format;
    }
    // Starts a sweep for step; false after saying in the status line what
    // typed value is wrong (nothing is measured then).
    bool Measure(Step step);

    CImpedanceSweep::State GetState() const { return m_sweep.GetState(); }
    // Sweeps finished, whatever their step.
    int Results() const { return m_nResults; }
    // The last curve, its parameters and the mechanical ones of the last
    // second sweep.
    const std::vector<ThieleSmall::Point>& Curve() const { return m_curve; }
    const ThieleSmall::Electrical& Parameters() const { return m_free; }
    const ThieleSmall::Mechanical& MechanicalParameters() const { return m_mechanical; }
    CString StatusText() const;
    CString ParametersText() const;
    // Writes the curve to a path; FALSE after saying why in a box.
    BOOL ExportTo(Export kind, LPCSTR lpszPath);

    CImpedanceView m_view;
    CWiringView m_wiring;
    CComboBox m_cbMethod;
    CButton m_chkLogOhms;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);

    void OnMeasure() { Measure(Step::Curve); }
    void OnJoined() { Measure(Step::Joined); }
    void OnShort() { Measure(Step::Short); }
    void OnSecond() { Measure(Step::Second); }
    void OnClearCalibration();
    void OnLogOhms();
    void OnReferenceChanged();
    void OnExportCsv() { AskAndExport(Export::Csv); }
    void OnExportZma() { AskAndExport(Export::Zma); }
    void OnExportPng() { AskAndExport(Export::Png); }
    LRESULT OnJobDone(WPARAM wParam, LPARAM lParam);

  private:
    // A number typed into nID within [dMin, dMax]; false when it is not.
    bool ReadNumber(UINT nID, double dMin, double dMax, double& rValue) const;
    // The second sweep's figures typed in; false after saying which is wrong.
    bool ReadMechanical();
    // What the finished sweep of m_step gives.
    void TakeCurve(const std::vector<ResponsePoint>& points, int nRate);
    void TakeCalibration(const std::vector<ResponsePoint>& points, int nRate);
    void ShowCalibrations();
    void ShowParameters();
    void ShowStatus(const CString& text);
    void ShowSourceNotice(const CString& notice) override;
    void AskAndExport(Export kind);
    void LayOut(int cx, int cy);

    CImpedanceSweep m_sweep;
    Step m_step = Step::Curve;                          // of the sweep under way or last finished
    double m_dReference = 0;                            // ohms, of the sweep under way
    double m_dMassKg = 0, m_dVolumeM3 = 0, m_dSdM2 = 0; // of the second sweep under way
    int m_nRate = 48000;                                // Hz of the input, whose calibrations are shown
    std::string m_strOutput;
    SampleFormat m_outputFormat = SampleFormat::S16;

    std::vector<ThieleSmall::Point> m_curve; // the last curve, calibrations applied
    ThieleSmall::Electrical m_free;          // its parameters
    ThieleSmall::Mechanical m_mechanical;    // of the last second sweep
    bool m_bHaveMechanical = false;
    int m_nIll = 0; // points of m_curve mostly noise
    int m_nResults = 0;
    CString m_strStatus;
    CString m_strSourceNotice;
    int m_nRowsHeight = 0;   // pixels of the rows of controls above the plot
    int m_nStatusHeight = 0; // of the status line below it
    int m_nSideWidth = 0;    // of the wiring and the parameters beside the plot
};
