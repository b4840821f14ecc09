// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ThdSweepWnd.h"

#include "app/common/CalibrationStore.h"
#include "app/common/wnd/WindowExport.h"
#include "audio/AudioTypes.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const char kSection[] = "thd_sweep";
// The profile keeps the choices of these lists as indexes, so reordering a list changes what a
// saved choice means. ReadPlan takes mode 0 as the frequency sweep, and OnChoiceChanged takes unit
// 1 as percent.
const char* const kModes[] = {"频率", "电平"};
// Steps per octave, looked up by the combo box's index in ReadPlan, whose clamp to 0..2 must
// follow the length of this list.
const int kSteps[] = {3, 6, 12};
// The index is cast straight to CThdSweepView::Figure, so the order here must be that of the enum.
const char* const kFigures[] = {"THD+N", "THD", "H2", "H3", "H4", "H5"};
const char* const kUnits[] = {"dB", "%"};

// The fields, their settings' entries and their values until one is kept.
struct Field {
    UINT nID;
    const char* pszEntry;
    double dDefault;
};
const Field kFields[] = {
    {IDC_T_FROM, "from_hz", 20},          {IDC_T_TO, "to_hz", 20000},
    {IDC_T_LEVEL, "level_dbfs", -6},      {IDC_T_FREQUENCY, "frequency_hz", 1000},
    {IDC_T_FROM_LEVEL, "from_dbfs", -60}, {IDC_T_TO_LEVEL, "to_dbfs", 0},
    {IDC_T_STEP, "step_db", 1},           {IDC_T_LOAD, "load_ohms", 0},
};

CString Number(double value)
{
    // Six significant digits without trailing zeros: 20000 stays "20000", while 1234567 becomes
    // "1.23457e+06".
    CString s;
    s.Format("%g", value);
    return s;
}

} // namespace

CThdSweepWnd::CThdSweepWnd(CWnd* pOwner, CBufferSource* pSource) : CToolWindow(IDD_SWEEP, kSection, pOwner, pSource) {}

CThdSweepWnd::~CThdSweepWnd()
{
    // The point callback captures this window and draws into its view, so the sweep is ended
    // before anything is torn down.
    m_runner.Stop();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

const CMessageMap* CThdSweepWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CThdSweepWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CThdSweepWnd::OnDestroy>(),
        MapCommand<IDC_T_START, &CThdSweepWnd::OnStartStop, BN_CLICKED>(),
        MapCommand<IDC_T_MODE, &CThdSweepWnd::OnChoiceChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_T_FIGURE, &CThdSweepWnd::OnChoiceChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_T_UNIT, &CThdSweepWnd::OnChoiceChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_T_EXPORT_CSV, &CThdSweepWnd::OnExportCsv, BN_CLICKED>(),
        MapCommand<IDC_T_EXPORT_PNG, &CThdSweepWnd::OnExportPng, BN_CLICKED>(),
    };
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CThdSweepWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_T_MODE, m_cbMode);
    DDX_Control(pDX, IDC_T_STEPS, m_cbSteps);
    DDX_Control(pDX, IDC_T_FIGURE, m_cbFigure);
    DDX_Control(pDX, IDC_T_UNIT, m_cbUnit);
}

BOOL CThdSweepWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* p : kModes)
        m_cbMode.AddString(p);
    for (int n : kSteps)
        m_cbSteps.AddString(Number(n));
    for (const char* p : kFigures)
        m_cbFigure.AddString(p);
    for (const char* p : kUnits)
        m_cbUnit.AddString(p);
    m_cbMode.SetCurSel(SavedChoice("mode", 0, static_cast<int>(std::size(kModes))));
    m_cbSteps.SetCurSel(SavedChoice("steps_index", 0, static_cast<int>(std::size(kSteps))));
    m_cbFigure.SetCurSel(SavedChoice("figure", 0, static_cast<int>(std::size(kFigures))));
    m_cbUnit.SetCurSel(SavedChoice("unit", 0, static_cast<int>(std::size(kUnits))));
    for (const Field& f : kFields) {
        const double value = GetProfileDouble(kSection, f.pszEntry, f.dDefault);
        // No load is shown as an empty field, because ReadPlan takes an empty one as none but
        // refuses a 0, which lies below its minimum of 0.1 Ω. A 0 in another field, such as the
        // end level, is shown as it is.
        SetDlgItemText(f.nID, value == 0 && f.nID == IDC_T_LOAD ? CString() : Number(value));
    }
    // The plot under the two rows of controls, which are 36 dialog units high.
    RECT rows{0, 0, 4, 36};
    // Turns dialog units into pixels in place, so rows.bottom is then the height of the controls
    // in pixels.
    MapDialogRect(&rows);
    m_nRowsHeight = rows.bottom;
    RECT rc;
    GetClientRect(&rc);
    // Created before RestoreSize, so that the view is there to be laid out when the restored size
    // arrives.
    m_view.Create(RECT{0, m_nRowsHeight, rc.right, std::max<int>(m_nRowsHeight + 40, rc.bottom - 40)}, this,
                  IDC_T_VIEW);
    RestoreSize();
    // Hands the restored figure and unit to the view, which has not been told of them yet.
    OnChoiceChanged();
    ShowStatus("就绪：按“开始”扫描。");
    return FALSE;
}

void CThdSweepWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

// The plot takes what the rows and the status line leave. With rows of 72 pixels and a line of 44,
// a client area 600 high gives a plot 484 high and a status text starting at 558. The lower limits
// keep sizes positive in a very small window.
void CThdSweepWnd::LayOut(int cx, int cy)
{
    // The status line keeps its 20 dialog units at the bottom.
    RECT line{0, 0, 4, 22};
    MapDialogRect(&line);
    // A size message can come before OnInitDialog has created the view.
    if (m_view.m_hWnd != nullptr)
        m_view.MoveWindow(0, m_nRowsHeight, std::max(cx, 40), std::max(cy - m_nRowsHeight - line.bottom, 40), TRUE);
    if (CWnd* pStatus = GetDlgItem(IDC_T_STATUS))
        pStatus->MoveWindow(4, cy - line.bottom + 2, std::max(cx - 8, 10), line.bottom - 2, TRUE);
}

void CThdSweepWnd::OnDestroy()
{
    m_runner.Stop();
    m_state = State::Idle;
    // The edit fields still exist while the parent handles WM_DESTROY, so their texts can be read
    // here for the last time.
    SaveFields();
    Closing();
    CWnd::OnDestroy();
}

void CThdSweepWnd::SaveFields()
{
    for (const Field& f : kFields) {
        CString text;
        GetDlgItemText(f.nID, text);
        double value = 0;
        // A text that is no number leaves the stored value as it was. The ranges are not checked
        // here but in ReadPlan, when a sweep starts.
        if (ParseNumber(text.Str(), value))
            WriteProfileDouble(kSection, f.pszEntry, value);
    }
}

void CThdSweepWnd::OnChoiceChanged()
{
    WriteProfileInt(kSection, "mode", m_cbMode.GetCurSel());
    WriteProfileInt(kSection, "figure", m_cbFigure.GetCurSel());
    WriteProfileInt(kSection, "unit", m_cbUnit.GetCurSel());
    WriteProfileInt(kSection, "steps_index", m_cbSteps.GetCurSel());
    // GetCurSel gives -1 when nothing is selected, which must not reach the cast to Figure.
    m_view.SetFigure(static_cast<CThdSweepView::Figure>(std::max(0, m_cbFigure.GetCurSel())),
                     m_cbUnit.GetCurSel() == 1);
}

void CThdSweepWnd::SetOutput(const std::string& device, SampleFormat format)
{
    m_strOutput = device;
    // The format belongs to a named device; the default output is opened with 16 bits whatever was
    // passed.
    m_outputFormat = device.empty() ? SampleFormat::S16 : format;
}

void CThdSweepWnd::OnStartStop()
{
    // One button does both: a press while still waiting for the first buffer stops as well.
    if (m_state == State::Idle)
        Start();
    else
        Stop();
}

void CThdSweepWnd::Start()
{
    if (m_state != State::Idle)
        return;
    // The fields are checked now, at 48000 Hz, to say at once what is wrong;
    // the plan itself is made at the input's rate with its first buffer.
    ThdSweepPlan plan = ThdSweepPlan::Levels({}, 48000);
    CString why;
    if (!ReadPlan(48000, plan, why)) {
        ShowStatus(why);
        return;
    }
    SaveFields();
    m_state = State::Waiting;
    SetDlgItemText(IDC_T_START, "停止");
    ShowStatus("等待输入的声音…");
}

void CThdSweepWnd::Stop()
{
    if (m_state == State::Idle)
        return;
    m_runner.Stop();
    m_state = State::Idle;
    SetDlgItemText(IDC_T_START, "开始");
    ShowStatus(m_runner.Result() != nullptr ? "已停止。" : "已停止：扫描没有开始。");
}

// Both limits are allowed. rValue may be overwritten even when the field is refused, so callers
// use it only after true; why then names the field and its range.
bool CThdSweepWnd::ReadField(UINT nID, const char* pszName, double dMin, double dMax, double& rValue, CString& why)
{
    CString text;
    GetDlgItemText(nID, text);
    if (ParseNumber(text.Str(), rValue) && rValue >= dMin && rValue <= dMax)
        return true;
    why.Format("%s须在 %g 到 %g 之间。", pszName, dMin, dMax);
    return false;
}

bool CThdSweepWnd::ReadPlan(int nRate, ThdSweepPlan& plan, CString& why)
{
    // As the command line: 20 kHz at 44100 and 48000 Hz, else 0.45 of the rate.
    const double top = nRate >= 44100 && nRate <= 48000 ? 20000.0 : 0.45 * nRate;
    if (m_cbMode.GetCurSel() == 0) {
        ThdSweepPlan::FrequencySweep s;
        s.stepsPerOctave = kSteps[std::clamp(m_cbSteps.GetCurSel(), 0, 2)];
        // The order matters, since the end's lower limit is built from the start just read. A
        // start of at most top / 2 leaves room for the octave the sweep must span: with a top of
        // 20000 Hz, a start of 10000 still allows an end of exactly 20000.
        if (!ReadField(IDC_T_FROM, "起始频率", 5, top / 2, s.fromHz, why) ||
            !ReadField(IDC_T_TO, "终止频率", 2 * s.fromHz, top, s.toHz, why) ||
            !ReadField(IDC_T_LEVEL, "电平", -100, 0, s.levelDbfs, why))
            return false;
        plan = ThdSweepPlan::Frequencies(s, nRate);
        return true;
    }
    ThdSweepPlan::LevelSweep s;
    CString load;
    GetDlgItemText(IDC_T_LOAD, load);
    // Cleared first, so that an empty load field does not leave the previous sweep's load behind
    // for the watts.
    m_dLoadOhms = 0;
    if (!ReadField(IDC_T_FREQUENCY, "频率", 10, top, s.frequencyHz, why) ||
        !ReadField(IDC_T_FROM_LEVEL, "起始电平", -100, 0, s.fromDbfs, why) ||
        !ReadField(IDC_T_TO_LEVEL, "终止电平", s.fromDbfs, 0, s.toDbfs, why) ||
        !ReadField(IDC_T_STEP, "步长", 0.1, 20, s.stepDb, why) ||
        (!load.IsEmpty() && !ReadField(IDC_T_LOAD, "负载", 0.1, 1e6, m_dLoadOhms, why)))
        return false;
    // Fields that are each in range can still ask for too much together: -100 to 0 dBFS in steps
    // of 0.1 dB is about a thousand steps.
    if (ThdSweepPlan::LevelCount(s.fromDbfs, s.toDbfs, s.stepDb) > ThdSweepPlan::kMaxSteps) {
        why.Format("步数太多：最多 %d 步。", ThdSweepPlan::kMaxSteps);
        return false;
    }
    plan = ThdSweepPlan::Levels(s, nRate);
    return true;
}

void CThdSweepWnd::OnInputBuffer(const InputBuffer& buffer)
{
    if (buffer.nSide != AUDIO_DIR_RECORD)
        return;
    if (m_state == State::Waiting) {
        // This buffer only tells the rate and the channel. It was captured before the sweep began
        // to play, so it is not measured.
        Begin(buffer);
        return;
    }
    if (m_state != State::Sweeping)
        return;
    // Take may end the sweep within this call, so whether it still runs is asked afterwards.
    m_runner.Take(buffer);
    if (m_runner.Running())
        return;
    Ended();
}

void CThdSweepWnd::Begin(const InputBuffer& buffer)
{
    ThdSweepPlan plan = ThdSweepPlan::Levels({}, buffer.nRate);
    CString why;
    // Read again at the real rate, because limits that held at 48000 Hz may not hold now: an end
    // of 20000 Hz is refused at 32000 Hz, where the top is 14400. The fields may also have been
    // edited during the wait.
    if (!ReadPlan(buffer.nRate, plan, why)) {
        m_state = State::Idle;
        SetDlgItemText(IDC_T_START, "开始");
        ShowStatus(why);
        return;
    }
    m_nRate = buffer.nRate;
    m_dVoltsAtFs = CalibrationStore::Read(m_nRate, m_nRate).outputVrmsAtFullScale;
    const bool bLevel = plan.GetKind() == ThdSweepPlan::Kind::Level;
    // The level span given to the view along with each result; a frequency sweep has none and
    // passes 0 for both.
    const double from = bLevel ? plan.Steps().front().levelDbfs : 0, to = bLevel ? plan.Steps().back().levelDbfs : 0;
    const size_t nSteps = plan.Steps().size();
    // The limits and the step count are captured by value, as the callback runs long after Begin
    // has returned. The runner's result exists by then, because its Start makes the capture that
    // reports the points.
    auto onPoint = [this, from, to, nSteps](const ThdSweepPoint&) {
        m_view.ShowResult(*m_runner.Result(), from, to);
        CString s;
        s.Format("扫描中：第 %d / %d 步", static_cast<int>(m_runner.Result()->points.size()), static_cast<int>(nSteps));
        ShowStatus(s);
    };
    m_view.SetOutputVolts(bLevel ? m_dVoltsAtFs : 0);
    // Clears the previous sweep's points and sets the new kind before the stream opens. If opening
    // fails, the plot stays empty.
    m_view.ShowResult(ThdSweepResult{plan.GetKind(), {}}, from, to);
    if (m_runner.Start(plan, m_strOutput, m_outputFormat, buffer.nChannel, onPoint) != MMSYSERR_NOERROR) {
        m_state = State::Idle;
        SetDlgItemText(IDC_T_START, "开始");
        ShowStatus(m_strOutput.empty() ? "无法打开输出设备。" : CString("无法打开输出设备：") + m_strOutput.c_str());
        return;
    }
    m_state = State::Sweeping;
    ShowStatus("扫描中：等待信号返回…");
}

// Empty for a frequency sweep. For a level sweep it gives the level, or says that 1 % was not
// reached; watts are added only when both a load and an output calibration are known, and a load
// alone gets a note that the output is not calibrated.
CString CThdSweepWnd::OnePercentText() const
{
    const std::optional<double> level = Result().OnePercentLevelDbfs();
    if (Result().kind != ThdSweepPlan::Kind::Level)
        return {};
    if (!level)
        return "  1% THD+N 电平：未达到";
    CString s;
    s.Format("  1%% THD+N 电平：%.1f dBFS", *level);
    if (m_dLoadOhms > 0 && m_dVoltsAtFs > 0) {
        CString w;
        w.Format("（%.3g W，%g Ω）", ThdSweepResult::Watts(*level, m_dVoltsAtFs, m_dLoadOhms), m_dLoadOhms);
        s += w;
    } else if (m_dLoadOhms > 0) {
        s += "（输出未校准，无法换算功率）";
    }
    return s;
}

void CThdSweepWnd::Ended()
{
    m_state = State::Idle;
    SetDlgItemText(IDC_T_START, "开始");
    // This is the view's copy, last set by the point callback or, before any point, by Begin with
    // no points.
    const ThdSweepResult& r = Result();
    CString s;
    switch (m_runner.GetState()) {
    case CThdSweepRunner::State::Done:
        s.Format("完成：%d 步。", static_cast<int>(r.points.size()));
        break;
    case CThdSweepRunner::State::Overload:
        s.Format("过载：输入在第 %d 步达到满幅，扫描在此停止。", static_cast<int>(r.points.size()));
        break;
    case CThdSweepRunner::State::NoOnset:
        s = "无信号：扫描的声音没有回到输入（电路接好了吗？）。";
        break;
    case CThdSweepRunner::State::RateMismatch:
        s = "输入的采样率变了，扫描已放弃。";
        break;
    default:
        s = "已停止。";
        break;
    }
    ShowStatus(s + OnePercentText());
}

void CThdSweepWnd::OnInputLost(const CString&)
{
    if (m_state == State::Idle)
        return;
    // The view is not cleared, so the points measured before the loss can still be seen and
    // exported.
    m_runner.Stop();
    m_state = State::Idle;
    SetDlgItemText(IDC_T_START, "开始");
    ShowStatus("录音中断了，扫描已放弃。");
}

void CThdSweepWnd::ShowStatus(const CString& text)
{
    // Kept without the notice, so that ShowSourceNotice can put the line together again when a
    // notice comes or goes.
    m_strStatus = text;
    SetDlgItemText(IDC_T_STATUS, StatusText());
}

void CThdSweepWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    ShowStatus(m_strStatus);
}

CString CThdSweepWnd::StatusText() const
{
    if (m_strSourceNotice.IsEmpty())
        return m_strStatus;
    return m_strSourceNotice + "\n" + m_strStatus;
}

BOOL CThdSweepWnd::ExportTo(bool bPng, LPCSTR lpszPath)
{
    // A picture needs no points, so an empty plot can be saved, while CSV without points is
    // refused.
    if (bPng)
        return WindowExport::SavePicture({&m_view}, lpszPath);
    if (Result().points.empty()) {
        AfxMessageBox("还没有可导出的扫描结果。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return WindowExport::Save(lpszPath, Result().Csv());
}

void CThdSweepWnd::OnExportCsv()
{
    // Asked before the dialog, so that nobody picks a file name in vain. ExportTo checks again for
    // those who call it directly.
    if (Result().points.empty()) {
        AfxMessageBox("还没有可导出的扫描结果。", MB_OK | MB_ICONWARNING);
        return;
    }
    CFileDialog dlg(FALSE, "csv", "thd-sweep.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(false, dlg.GetPathName());
}

void CThdSweepWnd::OnExportPng()
{
    CFileDialog dlg(FALSE, "png", "thd-sweep.png", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(true, dlg.GetPathName());
}
