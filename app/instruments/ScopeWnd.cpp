// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ScopeWnd.h"

#include "app/instruments/ScopeChoices.h"

#include "audio/AudioTypes.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

// Runs the oscilloscope window. Each buffer goes through Feed, which follows changes of rate and
// calibration and passes the frames to the acquisition; when that says a sweep is due, ShowSweep
// cuts it out, measures it and hands it to the view, and ShowReadouts renews the texts. Changes in
// the controls are stored in the profile and go through ApplySettings, which also draws a stopped
// sweep again from the history. Levels are held in fractions of full scale throughout, and volts
// appear only where text is typed or shown and in the scale lists.
const char kSection[] = "scope";
const char kRunText[] = "运行";
const char kStopText[] = "停止";

} // namespace

CScopeWnd::CScopeWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration)
    : CToolWindow(IDD_SCOPE, kSection, pOwner, pSource), m_pCalibration(pCalibration)
{
}

CScopeWnd::~CScopeWnd()
{
    // The window goes here, while the object is still a CScopeWnd: in a base class destructor,
    // virtual calls no longer reach this class, and OnDestroy would be missed.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

const CMessageMap* CScopeWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CScopeWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CScopeWnd::OnDestroy>(),
        MapCommand<IDC_O_TIMEBASE, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_TRIGGER_CHANNEL, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_SLOPE, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_MODE, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_SCALE_LEFT, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_SCALE_RIGHT, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_SHOW_LEFT, &CScopeWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_O_SHOW_RIGHT, &CScopeWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_O_XY, &CScopeWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_O_SHOW_RESIDUAL, &CScopeWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_O_RESIDUAL_GAIN, &CScopeWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_O_LEVEL, &CScopeWnd::OnTextChanged, EN_CHANGE>(),
        MapCommand<IDC_O_POSITION, &CScopeWnd::OnTextChanged, EN_CHANGE>(),
        MapCommand<IDC_O_OFFSET_LEFT, &CScopeWnd::OnTextChanged, EN_CHANGE>(),
        MapCommand<IDC_O_OFFSET_RIGHT, &CScopeWnd::OnTextChanged, EN_CHANGE>(),
        MapCommand<IDC_O_RUN, &CScopeWnd::OnRunStop, BN_CLICKED>(),
        MapCommand<IDC_O_EXPORT_CSV, &CScopeWnd::OnExportCsv, BN_CLICKED>(),
        MapCommand<IDC_O_EXPORT_WAV, &CScopeWnd::OnExportWav, BN_CLICKED>(),
        MapCommand<IDC_O_EXPORT_PNG, &CScopeWnd::OnExportPng, BN_CLICKED>(),
    };
    // The map keeps a pointer to the entries, so both are static. Its first member links to the
    // base window's map for the messages not listed here.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CScopeWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_O_TIMEBASE, m_cbTimebase);
    DDX_Control(pDX, IDC_O_TRIGGER_CHANNEL, m_cbTriggerChannel);
    DDX_Control(pDX, IDC_O_SLOPE, m_cbSlope);
    DDX_Control(pDX, IDC_O_MODE, m_cbMode);
    DDX_Control(pDX, IDC_O_SCALE_LEFT, m_cbScale[0]);
    DDX_Control(pDX, IDC_O_SCALE_RIGHT, m_cbScale[1]);
    DDX_Control(pDX, IDC_O_SHOW_LEFT, m_chkShow[0]);
    DDX_Control(pDX, IDC_O_SHOW_RIGHT, m_chkShow[1]);
    DDX_Control(pDX, IDC_O_XY, m_chkXY);
    DDX_Control(pDX, IDC_O_SHOW_RESIDUAL, m_chkResidual);
    DDX_Control(pDX, IDC_O_RESIDUAL_GAIN, m_cbResidualGain);
}

void CScopeWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

void CScopeWnd::LayOut(int cx, int cy)
{
    // A size message can come before the view has its window.
    if (m_view.m_hWnd == nullptr)
        return;
    const int viewHeight = std::max(cy - m_nRowsHeight - m_nReadoutHeight, 40);
    m_view.MoveWindow(0, m_nRowsHeight, std::max(cx, 40), viewHeight, TRUE);
    // Dialog units turned into pixels, so that the height of the two text lines follows the
    // dialog's font.
    RECT line{0, 0, 4, 10};
    MapDialogRect(&line);
    const int top = m_nRowsHeight + viewHeight + 2;
    if (CWnd* p = GetDlgItem(IDC_O_MEASURE))
        p->MoveWindow(6, top, std::max(cx - 12, 20), line.bottom, TRUE);
    if (CWnd* p = GetDlgItem(IDC_O_CURSORS))
        p->MoveWindow(6, top + line.bottom + 1, std::max(cx - 12, 20), line.bottom, TRUE);
}

void CScopeWnd::OnDestroy()
{
    Closing();
    CWnd::OnDestroy();
}

CScopeWnd::Mode CScopeWnd::GetMode() const
{
    // The list's order is that of Mode, which ShowReadouts casts to the number ModeName takes. No
    // selection (-1) counts as auto.
    switch (m_cbMode.GetCurSel()) {
    case 1:
        return Mode::Normal;
    case 2:
        return Mode::Single;
    default:
        return Mode::Auto;
    }
}

void CScopeWnd::OnSettingsChanged()
{
    WriteProfileInt(kSection, "timebase", m_cbTimebase.GetCurSel());
    WriteProfileInt(kSection, "trigger_channel", m_cbTriggerChannel.GetCurSel());
    WriteProfileInt(kSection, "slope", m_cbSlope.GetCurSel());
    WriteProfileInt(kSection, "mode", m_cbMode.GetCurSel());
    WriteProfileInt(kSection, "show_left", m_chkShow[0].GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "show_right", m_chkShow[1].GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "xy", m_chkXY.GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "show_residual", m_chkResidual.GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "residual_gain", m_cbResidualGain.GetCurSel());
    for (int ch = 0; ch < 2; ++ch) {
        CString entry;
        // Each unit has an entry of its own, such as scale_left_v, because the same index means
        // different things: 8 is 0.5 FS in one list and 0.5 V in the other.
        entry.Format("scale_%s_%s", ch == 0 ? "left" : "right", m_bVolts ? "v" : "fs");
        WriteProfileInt(kSection, entry, m_cbScale[ch].GetCurSel());
    }
    // The level is typed in the trigger channel's unit.
    ShowLevelText();
    ApplySettings();
}

void CScopeWnd::OnTextChanged()
{
    // ShowLevelText's own writing also arrives here as a change. Read back, its four digits would
    // replace the exact level: 0.123456 would become 0.1235.
    if (m_bSettingText)
        return;
    CString text;
    double d = 0;
    GetDlgItemText(IDC_O_LEVEL, text);
    // Half typed: a setting stays until its text is a number in range.
    if (ParseLevel(text, d) && d >= -1 && d <= 1 && d != m_dLevel) {
        m_dLevel = d;
        WriteProfileDouble(kSection, "level", d);
    }
    GetDlgItemText(IDC_O_POSITION, text);
    if (ParseNumber(text.Str(), d) && d >= 0 && d <= 100) {
        // The profile keeps the percentage as typed and the member the fraction: 25 is stored as
        // 25 and used as 0.25.
        m_dPosition = d / 100.0;
        WriteProfileDouble(kSection, "position", d);
    }
    // Offsets are in divisions of the channel's scale, up to four either way. Text outside that
    // leaves the last good value in force.
    for (int ch = 0; ch < 2; ++ch) {
        GetDlgItemText(ch == 0 ? IDC_O_OFFSET_LEFT : IDC_O_OFFSET_RIGHT, text);
        if (ParseNumber(text.Str(), d) && d >= -4 && d <= 4) {
            m_dOffset[ch] = d;
            WriteProfileDouble(kSection, ch == 0 ? "offset_left" : "offset_right", d);
        }
    }
    ApplySettings();
}

bool CScopeWnd::ParseLevel(const CString& text, double& rFs) const
{
    double d = 0;
    if (!ParseNumber(text.Str(), d))
        return false;
    // With 2 V at full scale, a typed 0.5 becomes 0.25. The range is left to the caller, and rFs
    // stays untouched when the text is no number.
    rFs = VoltsPerFs() > 0 ? d / VoltsPerFs() : d;
    return true;
}

void CScopeWnd::ShowLevelText()
{
    CString text;
    text.Format("%.4g", VoltsPerFs() > 0 ? m_dLevel * VoltsPerFs() : m_dLevel);
    m_bSettingText = true;
    SetDlgItemText(IDC_O_LEVEL, text);
    m_bSettingText = false;
}

double CScopeWnd::SweepFrames() const
{
    // An empty selection (-1) falls to the first timebase instead of reading before the table.
    const int i = std::clamp(m_cbTimebase.GetCurSel(), 0, static_cast<int>(std::size(ScopeChoices::kTimebases)) - 1);
    // Until the first buffer tells the rate, 48000 Hz stands in; 1 ms per division is then 48
    // frames per division.
    const double rate = m_nRate > 0 ? m_nRate : 48000;
    // At most what the history holds, less the margins.
    return std::min(ScopeChoices::kTimebases[i] * CScopeView::kDivisionsX * rate,
                    static_cast<double>(CScopeAcquisition::kHistoryFrames - 4 * CScopeAcquisition::kMargin));
}

int CScopeWnd::MeasuredChannel() const
{
    // The trigger channel is measured when it is shown, otherwise the other one. With both hidden
    // the result is the channel that does not trigger when that is the right, and also the right
    // when the right triggers.
    const int nTrigger = m_cbTriggerChannel.GetCurSel() == 1 ? 1 : 0;
    if (m_chkShow[nTrigger].GetCheck() == BST_CHECKED)
        return nTrigger;
    return m_chkShow[0].GetCheck() == BST_CHECKED ? 0 : 1;
}

int CScopeWnd::ResidualGain() const
{
    const int n = static_cast<int>(std::size(CScopeResidual::kGains));
    return CScopeResidual::kGains[std::clamp(m_cbResidualGain.GetCurSel(), 0, n - 1)];
}

bool CScopeWnd::ResidualShown() const
{
    // The XY picture goes without the residual, whatever its box says.
    return m_chkResidual.GetCheck() == BST_CHECKED && m_chkXY.GetCheck() != BST_CHECKED;
}

void CScopeWnd::ApplySettings()
{
    m_view.HoldRedraw(true);
    const int nTimebase =
        std::clamp(m_cbTimebase.GetCurSel(), 0, static_cast<int>(std::size(ScopeChoices::kTimebases)) - 1);
    m_view.SetTimebase(ScopeChoices::kTimebases[nTimebase]);
    for (int ch = 0; ch < 2; ++ch) {
        CScopeView::Channel c;
        c.shown = m_chkShow[ch].GetCheck() == BST_CHECKED;
        const int n = m_bVolts ? static_cast<int>(std::size(ScopeChoices::kVoltScales))
                               : static_cast<int>(std::size(ScopeChoices::kFsScales));
        const int i = std::clamp(m_cbScale[ch].GetCurSel(), 0, n - 1);
        // The view scales in fractions of full scale: 0.5 V per division with 2 V at full scale is
        // 0.25.
        c.fsPerDiv = m_bVolts ? ScopeChoices::kVoltScales[i] / m_dVoltsPerFs : ScopeChoices::kFsScales[i];
        c.offsetDiv = m_dOffset[ch];
        m_view.SetChannel(ch, c);
    }
    // The residual at its channel's scale over its gain, about its zero.
    CScopeView::Channel residual = m_view.GetChannel(MeasuredChannel());
    // At 0.2 FS per division and a gain of 100 the residual is drawn at 0.002. This needs the
    // channels set above, since it starts from a copy of the measured one.
    residual.fsPerDiv /= ResidualGain();
    residual.shown = ResidualShown();
    m_view.SetChannel(CScopeView::kResidual, residual);
    m_view.SetVoltsPerFullScale(VoltsPerFs(), VoltsPerFs());
    m_view.SetXY(m_chkXY.GetCheck() == BST_CHECKED);
    // Comes after the channels, because the hysteresis is worked out from the trigger channel's
    // new scale.
    ApplyTrigger();
    // Stopped, the sweep shown is drawn again at the new settings from what
    // the history still holds.
    if (!m_bRunning && m_nSweeps > 0) {
        // A triggered sweep is held by its trigger, so that a new timebase or position opens
        // around the same event: with the trigger at frame 10000 in the middle, 480 frames start
        // at 9760 and 960 at 9520. A free-running sweep keeps its start.
        const double pre = m_dPosition * SweepFrames();
        ShowSweep(std::isfinite(m_dShownTrigger) ? m_dShownTrigger - pre : m_dShownStart,
                  std::isfinite(m_dShownTrigger));
    }
    ShowReadouts();
    m_view.HoldRedraw(false);
}

void CScopeWnd::ApplyTrigger()
{
    ScopeTrigger::Settings s;
    s.channel = m_cbTriggerChannel.GetCurSel() == 1 ? 1 : 0;
    s.slope = m_cbSlope.GetCurSel() == 1 ? ScopeTrigger::Slope::Falling : ScopeTrigger::Slope::Rising;
    s.level = m_dLevel;
    // A tenth of a division of the trigger channel, and at least two steps.
    s.hysteresis = std::max(0.1 * m_view.GetChannel(s.channel).fsPerDiv, 2.0 / 32768);
    // The acquisition passes this on only when something differs, so changing an unrelated control
    // does not disturb the trigger.
    m_acquisition.SetTrigger(s);
    // In auto mode the last argument stays false until some sweep has been set by a trigger.
    m_view.SetTrigger(s.channel, s.level, m_dPosition, GetMode() != Mode::Auto || m_nTriggeredSweeps > 0);
}

void CScopeWnd::SetRunning(bool bRunning)
{
    // Only the step from stopped to running empties the history. Stopping keeps it, because
    // ApplySettings cuts the shown sweep out of it again.
    if (bRunning && !m_bRunning) {
        // What came while stopped is gone: the stream starts afresh.
        m_acquisition.Restart();
    }
    m_bRunning = bRunning;
    SetDlgItemText(IDC_O_RUN, bRunning ? kStopText : kRunText);
    ShowReadouts();
}

void CScopeWnd::OnRunStop()
{
    SetRunning(!m_bRunning);
}

void CScopeWnd::OnInputBuffer(const InputBuffer& buffer)
{
    // Asked for with each buffer, so a new calibration takes effect with the next one.
    const Calibration cal = m_pCalibration != nullptr ? m_pCalibration->CurrentCalibration() : Calibration{};
    Feed(buffer, buffer.nSide == AUDIO_DIR_RECORD, cal);
}

void CScopeWnd::Feed(const InputBuffer& buffer, bool bInput, const Calibration& cal)
{
    const int nRate = buffer.nRate;
    if (m_hWnd == nullptr || buffer.pFrames == nullptr || buffer.nFrames < 1 || nRate <= 0)
        return;
    m_format = buffer.format;
    // Positions count frames, so frames at two rates cannot share one history. The new rate must
    // be in place before SweepFrames is used below.
    if (nRate != m_nRate) {
        m_acquisition.Restart();
        m_nRate = nRate;
    }
    // The input calibration holds for the recording side alone; anything else stays in fractions
    // of full scale.
    const bool bVolts = bInput && cal.InputCalibrated();
    // A full-scale sample is the peak of a full-scale sine.
    const double dVoltsPerFs = bVolts ? cal.inputVrmsAtFullScale * std::sqrt(2.0) : 0.0;
    // An input of 1 Vrms at full scale gives 1.414 V per full scale. This stands before the
    // running test, so that a stopped window changes its unit too.
    if (bVolts != m_bVolts || dVoltsPerFs != m_dVoltsPerFs) {
        m_bVolts = bVolts;
        m_dVoltsPerFs = dVoltsPerFs;
        // The lists come first, since ApplySettings reads their selection as an index into the
        // table of the new unit.
        FillScales();
        ShowLevelText();
        ApplySettings();
    }
    if (!m_bRunning)
        return;
    const std::optional<CScopeAcquisition::Start> start = m_acquisition.Push(
        buffer.pFrames, static_cast<size_t>(buffer.nFrames), nRate, SweepFrames(), m_dPosition, GetMode());
    if (!start)
        return;
    ShowSweep(start->frame, start->triggered);
    // A single sweep ends the run once it is on the view, and the headline then changes from
    // waiting to stopped.
    if (start->triggered && GetMode() == Mode::Single)
        SetRunning(false);
}

void CScopeWnd::ShowSweep(double dStart, bool bTriggered)
{
    const double span = SweepFrames();
    CScopeAcquisition::Cut cut;
    // With fewer than two frames left in the history, the picture, the measurements and the
    // counters all stay as they were.
    if (!m_acquisition.CutSweep(dStart, span, cut))
        return;
    std::vector<float>* channels = cut.channels;
    const int64_t from = cut.first, sweepFrom = cut.sweepFrom, sweepTo = cut.sweepTo;
    // Both channels interleaved, in 16-bit steps and without the margins: 0.5 becomes 16384.
    m_shownFrames.clear();
    for (int64_t k = sweepFrom; k < sweepTo; ++k)
        for (int ch = 0; ch < 2; ++ch)
            m_shownFrames.push_back(channels[ch][static_cast<size_t>(k - from)] * 32768.0f);
    const int nMeasured = MeasuredChannel();
    // Remembered so that the line of measurements names the channel these values came from, even
    // if the trigger channel is changed afterwards.
    m_nMeasured = nMeasured;
    // The residual over the whole cut, margins included, as the view
    // interpolates the traces.
    std::vector<float> residual;
    if (ResidualShown())
        m_residual.Make(m_acquisition, cut, nMeasured, m_nRate, residual);
    if (sweepTo > sweepFrom)
        m_measurements = MeasureRecord(channels[nMeasured].data() + (sweepFrom - from),
                                       static_cast<size_t>(sweepTo - sweepFrom), m_nRate);
    // The trigger's frame is the start plus its share of the sweep: 9760 + 0.5 * 480 = 10000. NaN
    // marks a free-running sweep, which the headline and ApplySettings test for with isfinite.
    m_dShownTrigger = bTriggered ? dStart + m_dPosition * span : std::numeric_limits<double>::quiet_NaN();
    m_dShownStart = dStart;
    m_acquisition.NoteShown();
    ++m_nSweeps;
    if (bTriggered)
        ++m_nTriggeredSweeps;
    // One picture for the sweep, its markers and its headline.
    m_view.HoldRedraw(true);
    m_view.SetTrigger(m_acquisition.TriggerSettings().channel, m_dLevel, m_dPosition,
                      bTriggered || GetMode() != Mode::Auto);
    // The samples are moved out here, so the measurements, the residual and the copied frames must
    // be done before. The third argument is where the sweep starts within them: a start at 9760.25
    // with the cut from 9751 gives 9.25.
    m_view.ShowRecord(std::move(channels[0]), std::move(channels[1]), dStart - static_cast<double>(from), m_nRate);
    m_view.ShowResidual(std::move(residual), ResidualGain(), m_residual.LevelDb());
    // Sweeps can come faster than the numbers can be read, so the measurements' line keeps its own
    // pace here.
    ShowReadouts(false);
    m_view.HoldRedraw(false);
}

void CScopeWnd::ShowReadouts(bool bNow)
{
    if (m_hWnd == nullptr)
        return;
    CScopeReadout::Trigger t;
    t.channel = m_acquisition.TriggerSettings().channel;
    t.falling = m_cbSlope.GetCurSel() == 1;
    t.level = m_dLevel;
    t.mode = static_cast<int>(GetMode());
    m_view.SetHeadline(
        CScopeReadout::Headline(m_view, t, m_bRunning, m_nSweeps > 0 && !std::isfinite(m_dShownTrigger)));
    // While the source has a notice, it takes the place of the measurements.
    const CString text = !m_strSourceNotice.IsEmpty()
                             ? m_strSourceNotice
                             : m_readout.MeasureLine(m_view, m_measurements, m_nMeasured, m_nSweeps,
                                                     m_acquisition.Total(), m_nRate, bNow);
    // Writing only a changed text spares laying the line out for each sweep.
    if (text != m_strMeasure) {
        m_strMeasure = text;
        SetDlgItemText(IDC_O_MEASURE, text);
    }
    CString cursors = m_view.CursorText();
    if (cursors.IsEmpty())
        cursors = "光标：左键放光标 1，右键放光标 2";
    if (cursors != m_strCursors) {
        m_strCursors = cursors;
        SetDlgItemText(IDC_O_CURSORS, cursors);
    }
}

void CScopeWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    ShowReadouts();
}

void CScopeWnd::OnInputLost(const CString&)
{
    // Frames after the break do not follow on from those before it, so a sweep must not span both.
    // The view keeps its last picture.
    m_acquisition.Restart();
}
