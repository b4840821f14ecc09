// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/measure/ReadoutText.h"

#include "analysis/VoltLevels.h"
#include "audio/AudioTypes.h"

#include <cmath>
#include <optional>

// Finite values get two decimals. Negative infinity, the decibel value of a zero amplitude, prints
// as "-∞" with the unit. Positive infinity and NaN both fail the d < 0 test and become a bare
// dash.
CString ReadoutText::Db(double d, const char* pszUnit)
{
    CString s;
    if (std::isfinite(d))
        s.Format("%.2f%s", d, pszUnit);
    else if (d < 0)
        s.Format("-∞%s", pszUnit);
    else
        s = "—";
    return s;
}

// The magnitude picks the scale and the sign is kept, so -0.05 with unit "V" gives "-50.00 mV".
// The prefix goes directly before pszUnit, which must therefore be an unscaled unit. Zero lands in
// the last branch as "0.0 µV".
CString ReadoutText::Volts(double v, const char* pszUnit)
{
    CString s;
    if (std::fabs(v) >= 1.0)
        s.Format("%.3f %s", v, pszUnit);
    else if (std::fabs(v) >= 0.001)
        s.Format("%.2f m%s", v * 1000.0, pszUnit);
    else
        s.Format("%.1f µ%s", v * 1e6, pszUnit);
    return s;
}

CString ReadoutText::Level(const ChannelLevels& l, const Calibration& cal, bool bInputVolts)
{
    CString text =
        "RMS " + Db(l.rmsDbfs, " dBFS") + "　峰值 " + Db(l.peakDbfs, " dBFS") + "　直流 " + Db(l.dcDbfs, " dBFS");
    // Volts are appended only if the caller asks for them and the calibration yields a value;
    // otherwise the dBFS figures stand alone.
    const std::optional<VoltLevels> volts = InputVoltLevels(l, cal);
    if (bInputVolts && volts)
        text += "　" + Volts(volts->vrms, "Vrms") + "　" + Volts(volts->vpp, "Vpp") + "　直流 " + Volts(volts->dc, "V");
    if (l.overload)
        text += "　过载";
    return text;
}

CString ReadoutText::Harmonics(const ToneReport& r)
{
    // A harmonic below this floor is shown as a bound. Rounding the floor up keeps the bound true:
    // with a floor of -112.4, a harmonic at -115 reads "<-112". A floor that is not finite turns
    // this off.
    const double dDetectableDb = r.harmonicFloorDb;
    CString harmonics = "谐波 (dB)：";
    for (int h = 0; h < 8; ++h) {
        const double d = r.harmonicDb[static_cast<size_t>(h)];
        CString one;
        if (!std::isfinite(d))
            one.Format("H%d —　", h + 2);
        else if (std::isfinite(dDetectableDb) && d < dDetectableDb)
            one.Format("H%d <%.0f　", h + 2, std::ceil(dDetectableDb));
        else
            one.Format("H%d %.1f　", h + 2, d);
        harmonics += one;
    }
    return harmonics;
}

// Precedence matters: no signal comes before pszWithheld, which in turn replaces even the overload
// text.
CString ReadoutText::Status(const ToneReport& r, int nSide, int nRate, const Calibration& cal, const char* pszWithheld)
{
    const bool bInputVolts = cal.InputCalibrated() && nSide == AUDIO_DIR_RECORD;
    // Volts RMS of a fraction of full scale RMS.
    const double vrmsPerRms = cal.inputVrmsAtFullScale * std::sqrt(2.0);
    CString where;
    where.Format("%s，%d Hz", nSide == AUDIO_DIR_PLAY ? "播放" : "录音", nRate);
    CString status;
    // A window that gives no figures gives no level or floor either: why
    // takes their place, in the same two lines.
    if (pszWithheld != nullptr && r.status != ToneStatus::NoSignal)
        return CString(pszWithheld) + "\n" + where + (cal.InputCalibrated() ? CString() : CString("　输入未校准"));
    if (r.status == ToneStatus::NoSignal)
        status = "无信号（" + where + "）";
    else if (r.status == ToneStatus::Overload)
        status = "过载：样本达到满刻度，读数不可信（" + where + "）";
    else
        status = "基波 " + Db(r.fundamentalDbfs, " dBFS") +
                 (bInputVolts ? "（" + Volts(r.fundamentalRms * vrmsPerRms, "Vrms") + "）" : CString()) + "，" + where;
    status += "\n测量底限：" + Db(r.floorDbfs, " dBFS");
    // The floor is in dBFS, where 0 equals inputVrmsAtFullScale, so it needs no √2, unlike the
    // linear RMS above. At -120 dBFS and 2 Vrms full scale this gives 2 µVrms.
    if (bInputVolts)
        status += "（" + Volts(std::pow(10.0, r.floorDbfs / 20.0) * cal.inputVrmsAtFullScale, "Vrms") + "）";
    // This tests the calibration alone, not the side, so playback with a calibrated input shows
    // neither volts nor this note.
    if (!cal.InputCalibrated())
        status += "　输入未校准";
    return status;
}

CString ReadoutText::Thd(const ToneReport& r)
{
    // Without a harmonic in band there is no distortion sum to quote, so words replace the figure.
    if (r.harmonicsInBand == 0)
        return "THD：无带内谐波";
    CString thd;
    // Format takes variadic arguments, so the CString is passed as a plain pointer; the temporary
    // lives until the call ends.
    thd.Format("THD：%.4f %%（%s）", r.thdPercent, static_cast<const char*>(Db(r.thdDb)));
    return thd;
}

CString ReadoutText::Thdn(const ToneReport& r)
{
    CString thdn;
    thdn.Format("THD+N：%.4f %%（%s）", r.thdnPercent, static_cast<const char*>(Db(r.thdnDb)));
    return thdn;
}

namespace {

// A level with one decimal, without its unit; as Db otherwise.
CString Tenths(double d)
{
    CString s;
    if (std::isfinite(d))
        s.Format("%.1f", d);
    else
        s = d < 0 ? "-∞" : "—";
    return s;
}

} // namespace

// Three figures share the row with THD and THD+N: one decimal and the unit
// once make room for the A-weighted SNR beside the others.
CString ReadoutText::Snr(const ToneReport& r)
{
    return "SNR：" + Tenths(r.snrDb) + "　SNR (A)：" + Tenths(r.Weighted(NoiseWeighting::Curve::A).snrDb) +
           "　SINAD：" + Tenths(r.sinadDb) + " dB";
}
