// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SpectrumOctave.h"

#include "analysis/MicCalibrationFile.h"
#include "app/common/MicrophoneStore.h"
#include "platform/wnd/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures the spectrum in fractional-octave bands with weighting and Leq, and keeps the
// microphone and sound-level calibrations that go with it. Add takes the power of the shared
// spectrum, feeds the meter and, when asked, draws the bands on a scale in the meter's unit. The
// microphone correction is handed to both the meter and the spectrum view, so the two change
// together. Sound-level calibrations are kept for each sample rate, and FollowRate switches to the
// matching one when the rate changes.
const char* WeightingName(Weighting w)
{
    switch (w) {
    case Weighting::A:
        return "A";
    case Weighting::C:
        return "C";
    case Weighting::Z:
        break;
    }
    return "Z";
}

const char* const kShowNames[] = {"频谱", "1/1 倍频程", "1/3 倍频程", "1/6 倍频程", "1/12 倍频程"};
// Runs parallel to kShowNames, so the two must keep the same order. The first choice is the plain
// spectrum, for which the meter still works in third octaves.
const OctaveBands::Fraction kFractions[] = {OctaveBands::Fraction::Third, OctaveBands::Fraction::Octave,
                                            OctaveBands::Fraction::Third, OctaveBands::Fraction::Sixth,
                                            OctaveBands::Fraction::Twelfth};
const char* const kWeightingNames[] = {"Z", "A", "C"};
const Weighting kWeightings[] = {Weighting::Z, Weighting::A, Weighting::C};
const char* const kLeqNames[] = {"1 s", "10 s", "60 s", "直到复位"};
// The 0 belongs to the last choice, which averages until it is reset.
const double kLeqSeconds[] = {1, 10, 60, 0};

} // namespace

void CSpectrumOctave::FillChoices(CComboBox& show, CComboBox& weighting, CComboBox& leq)
{
    for (const char* p : kShowNames)
        show.AddString(p);
    for (const char* p : kWeightingNames)
        weighting.AddString(p);
    for (const char* p : kLeqNames)
        leq.AddString(p);
}

OctaveMeter::Settings CSpectrumOctave::SettingsOf(int nShow, int nWeighting, int nLeq)
{
    OctaveMeter::Settings s;
    // The indices come from list selections, so they are held in range: -1, for nothing selected,
    // gives the first entry.
    s.fraction = kFractions[std::clamp(nShow, 0, kShowChoices - 1)];
    s.weighting = kWeightings[std::clamp(nWeighting, 0, kWeightingChoices - 1)];
    s.leqSeconds = kLeqSeconds[std::clamp(nLeq, 0, kLeqChoices - 1)];
    return s;
}

CSpectrumOctave::CSpectrumOctave(const DbSpectrum& spectrum, CDbSpectrumView& spectrumView)
    : m_spectrum(spectrum), m_spectrumView(spectrumView)
{
    MicrophoneStore::Microphone mic = MicrophoneStore::Read();
    m_mic = std::move(mic.calibration);
    m_strMicPath = std::move(mic.path);
    m_meter.SetMicrophone(m_mic);
    m_spectrumView.SetMicrophone(m_mic);
}

void CSpectrumOctave::SetScale(double dTopDbfs, double dRangeDb)
{
    m_dTopDbfs = dTopDbfs;
    m_dRangeDb = dRangeDb;
    // NaN equals nothing, so ApplyScale can't return early. Otherwise a change of range alone,
    // with the same top, would not reach the view.
    m_dShownTopDb = NAN;
    ApplyScale();
}

void CSpectrumOctave::ApplyScale()
{
    // dB SPL and dBV sit above dBFS by the level of full scale in them.
    const double dTop = m_dTopDbfs + m_meter.ToUnit(1.0);
    // Called for each shown spectrum, this touches the view only when the top moves. If full scale
    // is 120 dB SPL, a top of -20 dBFS becomes 100.
    if (dTop == m_dShownTopDb)
        return;
    m_dShownTopDb = dTop;
    m_view.SetScale(dTop, m_dRangeDb);
}

void CSpectrumOctave::FollowRate(unsigned nRate)
{
    // The store is read only when the rate changes, not with each spectrum.
    if (nRate == m_nRate)
        return;
    m_nRate = nRate;
    m_spl = MicrophoneStore::ReadSpl(nRate);
}

void CSpectrumOctave::Add(double dSeconds, const Calibration& cal, bool bInput, bool bShow)
{
    const double dRate = m_spectrum.SampleRate();
    FollowRate(static_cast<unsigned>(std::lround(dRate)));
    // The sound-level calibration holds for captured sound only; anything else gets an empty one.
    // FollowRate has to come first, as it may replace m_spl.
    m_meter.SetUnit(cal.inputVrmsAtFullScale, bInput ? m_spl : SplCalibration{});
    const bool bAdded = m_meter.Add(m_spectrum.Power(), dRate, m_spectrum.BinHz(),
                                    DbSpectrum::NoiseBandwidthBins(m_spectrum.GetSettings().window), dSeconds);
    // The meter has already taken the spectrum by now, so Leq goes on counting while the bands are
    // not shown.
    if (!bAdded || !bShow || m_meter.Bands() == nullptr)
        return;
    // SetUnit above may have changed the unit, so the scale is brought in line before the bands
    // are drawn.
    ApplyScale();
    std::vector<std::string> labels;
    for (const OctaveBands::Band& b : m_meter.Bands()->Bands())
        labels.push_back(b.label);
    m_view.ShowBands(labels, m_meter.BandDb(), m_meter.FirstResolvedBand(), m_meter.Unit(), Summary());
}

void CSpectrumOctave::Reset()
{
    m_meter.Reset();
    m_view.Clear();
}

CString CSpectrumOctave::Summary() const
{
    CString text;
    // With no time measured there is no level to state, and the text stays empty.
    if (m_meter.Elapsed() <= 0)
        return text;
    text.Format("总级 %.1f %s（%s 计权）  Leq %.1f s", m_meter.OverallDb(), m_meter.Unit(),
                WeightingName(m_meter.GetSettings().weighting), m_meter.Elapsed());
    if (m_meter.Complete())
        text += "（已满）";
    if (m_meter.MicrophoneApplied())
        text += "  已应用麦克风校准";
    return text;
}

bool CSpectrumOctave::LoadMicrophone(const std::string& path)
{
    MicCalibration mic;
    std::string error;
    // A file that can't be used returns before any member is touched, so the microphone applied
    // earlier stays in force.
    if (!MicCalibrationFile::Load(path, mic, error)) {
        AfxMessageBox(("无法使用这个麦克风校准文件：" + error).c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Failing to save only warns; the calibration is still applied. The write must precede the
    // move below, which empties mic.
    if (!MicrophoneStore::Write(path, mic))
        AfxMessageBox("麦克风校准已应用，但无法保存到设置中。", MB_OK | MB_ICONWARNING);
    m_mic = std::move(mic);
    m_strMicPath = path;
    m_meter.SetMicrophone(m_mic);
    m_spectrumView.SetMicrophone(m_mic);
    return true;
}

void CSpectrumOctave::ClearMicrophone()
{
    MicrophoneStore::Clear();
    m_mic = MicCalibration{};
    m_strMicPath.clear();
    m_meter.SetMicrophone(m_mic);
    m_spectrumView.SetMicrophone(m_mic);
}

CString CSpectrumOctave::MicrophoneText() const
{
    if (m_mic.Empty())
        return "未应用麦克风校准";
    CString text;
    text.Format("%s（%zu 个点）", m_strMicPath.empty() ? "（无文件名）" : m_strMicPath.c_str(), m_mic.Points().size());
    return text;
}

bool CSpectrumOctave::CalibrateSpl(double dReferenceDbSpl)
{
    const DbSpectrum& spectrum = m_spectrum;
    const double dRate = spectrum.SampleRate();
    // Third octaves and Z weighting are used here whatever the window shows, so the calibration
    // doesn't depend on the user's choices.
    OctaveBands bands(OctaveBands::Fraction::Third, dRate);
    BandLevels levels;
    const DbSpectrum::Peak peak = spectrum.StrongestPeak();
    // Before the first spectrum there are no bands either.
    size_t nBand = bands.Bands().size();
    for (size_t i = 0; i < bands.Bands().size(); ++i)
        if (bands.Bands()[i].lowHz <= kCalibratorHz && kCalibratorHz < bands.Bands()[i].highHz)
            nBand = i;
    if (!peak.found || nBand == bands.Bands().size() ||
        !bands.Analyse(spectrum.Power(), spectrum.BinHz(),
                       DbSpectrum::NoiseBandwidthBins(spectrum.GetSettings().window), Weighting::Z, levels)) {
        AfxMessageBox("没有测到校准音（无信号）。", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The calibrator's tone, not noise or another tone: the band holds most
    // of the power and the strongest peak lies in it.
    if (std::fabs(peak.frequencyHz / kCalibratorHz - 1) > SplCalibration::kFrequencyTolerance ||
        levels.power[nBand] < 0.5 * levels.overall) {
        CString text;
        text.Format("测到的声音不是 1 kHz 的校准音（最强在 %.1f Hz）。", peak.frequencyHz);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return false;
    }
    const double dToneDbfs = OctaveBands::Dbfs(levels.power[nBand]);
    const double dMicDb = m_mic.CorrectionDb(kCalibratorHz);
    std::string error;
    const std::optional<SplCalibration> spl = SplCalibration::FromTone(dToneDbfs, dReferenceDbSpl, dMicDb, error);
    if (!spl) {
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Must run before m_spl is set: on a new rate it loads the stored calibration and would
    // overwrite the one just measured. It also sets the rate under which the result is saved.
    FollowRate(static_cast<unsigned>(std::lround(dRate)));
    if (!MicrophoneStore::WriteSpl(m_nRate, dReferenceDbSpl, dToneDbfs, dMicDb))
        AfxMessageBox("声压校准已应用，但无法保存到设置中。", MB_OK | MB_ICONWARNING);
    m_spl = *spl;
    // Starts the averaging afresh, so that levels from before the calibration don't mix with those
    // after it.
    m_meter.Reset();
    return true;
}

void CSpectrumOctave::ClearSpl()
{
    // A rate of 0 means no spectrum has been followed yet, so there is no rate whose entry could
    // be removed.
    if (m_nRate > 0)
        MicrophoneStore::ClearSpl(m_nRate);
    m_spl = SplCalibration{};
    m_meter.Reset();
}

CString CSpectrumOctave::SplText() const
{
    CString text;
    if (!m_spl.Calibrated())
        text.Format("未校准（%u Hz）", m_nRate);
    else
        text.Format("已校准（%u Hz）：0 dBFS = %.1f dB SPL", m_nRate, m_spl.OffsetDb());
    return text;
}
