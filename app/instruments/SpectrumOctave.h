// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window's octave analyser and measurement microphone: the
// bands' picture (COctaveBandView) fed by an OctaveMeter with each spectrum
// the window makes, the microphone's calibration file applied (kept through
// MicrophoneStore, so it survives a restart and a moved file) and the SPL
// calibration against a calibrator's 1 kHz tone for the input's rate.
// CSpectrumWnd owns one and hands it its spectra; the "麦克风…" dialog
// (CMicrophoneDlg) loads, clears and calibrates through it, and the
// window's spectrum view follows the microphone applied.
//
// The SPL calibration reads the calibrator's tone as the 1/3-octave band
// around 1 kHz of the window's current spectrum without weighting (the tone
// within 0.05 dB at the default 8192 points, OctaveMeter's header); the band
// must hold most of the input's power, so noise or another tone is refused.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/DbSpectrum.h"
#include "analysis/OctaveMeter.h"
#include "platform/core/CString.h"
#include "platform/wnd/CComboBox.h"
#include "views/DbSpectrumView.h"
#include "views/OctaveBandView.h"

#include <cmath>
#include <string>

class CSpectrumOctave {
  public:
    // The calibrator's frequency.
    static constexpr double kCalibratorHz = 1000;

    // spectrum: the window's, which the SPL calibration reads; spectrumView:
    // its picture, which takes the microphone's deviation off. Neither is
    // owned. Reads the microphone kept in the settings.
    CSpectrumOctave(const DbSpectrum& spectrum, CDbSpectrumView& spectrumView);

    COctaveBandView m_view;

    // The window's choices: "显示" (0 the spectrum, then 1/1, 1/3, 1/6 and
    // 1/12 octave), "计权" (Z, A, C) and "Leq" (1 s, 10 s, 60 s, until 复位).
    static constexpr int kShowChoices = 5;
    static constexpr int kWeightingChoices = 3;
    static constexpr int kLeqChoices = 4;
    static void FillChoices(CComboBox& show, CComboBox& weighting, CComboBox& leq);
    static OctaveMeter::Settings SettingsOf(int nShow, int nWeighting, int nLeq);

    void SetSettings(const OctaveMeter::Settings& s) { m_meter.SetSettings(s); }
    // The bands' scale: top in dBFS, shown in the unit the levels are in.
    void SetScale(double dTopDbfs, double dRangeDb);
    // The window's spectrum, just updated, standing for dSeconds of input;
    // cal: the input's volts calibration; bInput: a captured signal, which
    // the SPL calibration holds for (a played one reads in dBFS or dBV).
    // bShow: draw the new average.
    void Add(double dSeconds, const Calibration& cal, bool bInput, bool bShow);
    // Starts the average again (复位, a break in the input).
    void Reset();
    const OctaveMeter& Meter() const { return m_meter; }
    // The line above the bands: the overall level, the weighting, the time.
    CString Summary() const;

    // Loads a calibration file and keeps it; a bad one is refused with
    // MicCalibrationFile's reason in a box, keeping the one applied.
    bool LoadMicrophone(const std::string& path);
    void ClearMicrophone();
    const MicCalibration& Microphone() const { return m_mic; }
    // The file applied, or what says there is none.
    CString MicrophoneText() const;

    // Takes the calibrator's tone in the window's spectrum as
    // dReferenceDbSpl and keeps it for the spectrum's rate; a failure says
    // why in a box and keeps the calibration there was.
    bool CalibrateSpl(double dReferenceDbSpl);
    void ClearSpl();
    // The SPL calibration for the rate of the last spectrum.
    const SplCalibration& Spl() const { return m_spl; }
    CString SplText() const;

  private:
    // The rate's SPL calibration, read when the rate changes.
    void FollowRate(unsigned nRate);

    // The scale in the unit shown, drawn when it changes.
    void ApplyScale();

    const DbSpectrum& m_spectrum;    // not owned
    CDbSpectrumView& m_spectrumView; // not owned
    double m_dTopDbfs = 0;
    double m_dRangeDb = 120;
    double m_dShownTopDb = NAN; // the view's top, in its unit
    OctaveMeter m_meter;
    MicCalibration m_mic;
    std::string m_strMicPath;
    SplCalibration m_spl;
    unsigned m_nRate = 0;
};
