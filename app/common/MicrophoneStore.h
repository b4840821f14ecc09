// SPDX-License-Identifier: GPL-3.0-or-later
// Where the measurement microphone's calibrations are kept: the user's
// settings, section "microphone". The spectrum window's "麦克风…" writes them;
// the spectrum and frequency response windows read them. The one place that
// spells these keys:
//   "file"          the calibration file's path, as the user picked it;
//   "points"        its parsed points, "f,dB,phase;...", so that a file moved
//                   or deleted after loading does not lose the calibration;
//   "phase"         1 when the points carry a phase;
//   "sensitivity"   the file's sensitivity factor, dB, when it gives one;
//   "spl_<rate>"    the SPL calibration made at that input rate, as
//                   "calibrator dB SPL,tone dBFS,microphone's deviation dB",
//                   from which SplCalibration::FromTone makes it again.
// A damaged entry reads as no calibration, never as some of one.
#pragma once

#include "analysis/MicCalibration.h"
#include "analysis/SplCalibration.h"

#include <string>

class MicrophoneStore {
  public:
    struct Microphone {
        std::string path;           // empty when none is kept
        MicCalibration calibration; // empty when none is kept or it is damaged
    };

    static Microphone Read();
    // Keeps a microphone's calibration and the file it came from; false when
    // the calibration is empty (nothing is written) or the settings could not
    // be written.
    static bool Write(const std::string& path, const MicCalibration& calibration);
    // Forgets the microphone's calibration.
    static bool Clear();

    // The SPL calibration kept for nRate; not calibrated when none is kept
    // or it is damaged.
    static SplCalibration ReadSpl(unsigned nRate);
    // Keeps what an SPL calibration was made from (SplCalibration::FromTone's
    // arguments); false, writing nothing, when those make no calibration.
    static bool WriteSpl(unsigned nRate, double dReferenceDbSpl, double dToneDbfs, double dMicCorrectionDb);
    static bool ClearSpl(unsigned nRate);
};
