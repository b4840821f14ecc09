// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImpedanceWnd.h"

#include "app/instruments/ImpedanceReadout.h"

#include "analysis/ImpedanceCurve.h"
#include "app/common/ImpedanceStore.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CHostedControl.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <iterator>

namespace {

// Runs the impedance measurement as the user sees it. Measure checks the typed figures and starts
// a sweep, OnInputBuffer feeds it the captured buffers, and the worker's posted message brings
// OnJobDone, which hands the points by m_step to the stored calibrations or to the curve and its
// fitted parameters. The step and figures noted at the start decide how the result is read, and a
// second sweep needs valid parameters from an earlier curve. Curve, parameters and status text
// live in the object, not in the controls, so they outlast the window handle.
const char kSection[] = "impedance_wnd";
constexpr UINT WM_IMPEDANCE_JOB = WM_USER + 0x5A;
constexpr double kDefaultReference = 10;
constexpr double kDefaultLevel = -6;
constexpr double kMinLevel = -60;
// The position in this list is what the combo box selects and the profile stores, and
// ReadMechanical takes index 1 for the closed box, so the order must stay.
const char* const kMethodNames[] = {"附加质量", "已知密闭箱"};

// The figures a user types, each with its entry and its default.
struct Typed {
    UINT nID;
    const char* pszEntry;
    double dDefault;
};
// Only the filling of the controls reads this table; Measure and ReadMechanical write the same
// entry names back, so a name changed here must change there too.
const Typed kTyped[] = {{IDC_Z_REFERENCE, "reference_ohms", kDefaultReference},
                        {IDC_Z_LEVEL, "level_dbfs", kDefaultLevel},
                        {IDC_Z_MASS, "added_mass_g", 10},
                        {IDC_Z_VOLUME, "box_litres", 20},
                        {IDC_Z_SD, "sd_cm2", 130}};

} // namespace

// The notify posts instead of sending, so the worker does not wait for the window's thread, and
// the outcome is collected on that thread in OnJobDone.
CImpedanceWnd::CImpedanceWnd(CWnd* pOwner, CBufferSource* pSource)
    : CToolWindow(IDD_IMPEDANCE, kSection, pOwner, pSource), m_sweep([this](unsigned nJob) {
          // On the worker's thread: the worker is stopped before the window
          // closes, so the handle is that of the open window.
          ::PostMessage(m_hWnd, WM_IMPEDANCE_JOB, nJob, 0);
      })
{
}

CImpedanceWnd::~CImpedanceWnd()
{
    // Destroyed here, while the object is still a CImpedanceWnd: from a base class's destructor
    // the virtual message map would no longer lead to this class's OnDestroy.
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_sweep.Stop();
}

const CMessageMap* CImpedanceWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CImpedanceWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CImpedanceWnd::OnDestroy>(),
        MapMessage<WM_IMPEDANCE_JOB, &CImpedanceWnd::OnJobDone>(),
        MapCommand<IDC_Z_MEASURE, &CImpedanceWnd::OnMeasure, BN_CLICKED>(),
        MapCommand<IDC_Z_CAL_JOINED, &CImpedanceWnd::OnJoined, BN_CLICKED>(),
        MapCommand<IDC_Z_CAL_SHORT, &CImpedanceWnd::OnShort, BN_CLICKED>(),
        MapCommand<IDC_Z_CAL_CLEAR, &CImpedanceWnd::OnClearCalibration, BN_CLICKED>(),
        MapCommand<IDC_Z_MEASURE_SECOND, &CImpedanceWnd::OnSecond, BN_CLICKED>(),
        MapCommand<IDC_Z_LOG_OHMS, &CImpedanceWnd::OnLogOhms, BN_CLICKED>(),
        MapCommand<IDC_Z_REFERENCE, &CImpedanceWnd::OnReferenceChanged, EN_CHANGE>(),
        MapCommand<IDC_Z_EXPORT_CSV, &CImpedanceWnd::OnExportCsv, BN_CLICKED>(),
        MapCommand<IDC_Z_EXPORT_ZMA, &CImpedanceWnd::OnExportZma, BN_CLICKED>(),
        MapCommand<IDC_Z_EXPORT_PNG, &CImpedanceWnd::OnExportPng, BN_CLICKED>(),
    };
    // Messages not listed above fall through to CToolWindow's map.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CImpedanceWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_Z_METHOD, m_cbMethod);
    DDX_Control(pDX, IDC_Z_LOG_OHMS, m_chkLogOhms);
}

// The order counts: the controls are filled first, then the two views are created, then the size
// is restored and laid out, and only then are the kept results shown.
BOOL CImpedanceWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* p : kMethodNames)
        m_cbMethod.AddString(p);
    m_cbMethod.SetCurSel(SavedChoice("method", 0, static_cast<int>(std::size(kMethodNames))));
    m_chkLogOhms.SetCheck(SavedCheck("log_ohms", true));
    for (const Typed& t : kTyped) {
        CString text;
        text.Format("%g", GetProfileDouble(kSection, t.pszEntry, t.dDefault));
        SetDlgItemText(static_cast<int>(t.nID), text);
    }
    static const struct {
        UINT nID;
        const char* pszName;
    } names[] = {{IDC_Z_STATUS, "测量结果"}, {IDC_Z_PARAMS, "扬声器参数"}, {IDC_Z_CAL_STATE, "校准"}};
    for (const auto& n : names)
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(n.nID))))
            pCtl->SetReadoutName(n.pszName);
    // These sizes are in dialog units, which MapDialogRect turns into pixels for the dialog's
    // font; LayOut works with the pixel results from then on.
    RECT rows{0, 0, 110, 56}, status{0, 0, 4, 26};
    MapDialogRect(&rows);
    MapDialogRect(&status);
    m_nRowsHeight = rows.bottom;
    m_nStatusHeight = status.bottom;
    m_nSideWidth = rows.right;
    RECT rc;
    GetClientRect(&rc);
    // The rectangles given to the two views are provisional; the LayOut below sets the final ones.
    m_view.Create(RECT{0, m_nRowsHeight, std::max<int>(40, rc.right - m_nSideWidth), rc.bottom - m_nStatusHeight}, this,
                  IDC_Z_VIEW);
    m_view.SetLogOhms(m_chkLogOhms.GetCheck() == BST_CHECKED);
    m_wiring.Create(RECT{rc.right - m_nSideWidth, m_nRowsHeight, rc.right, m_nRowsHeight + 60}, this, IDC_Z_WIRING);
    OnReferenceChanged();
    RestoreSize();
    // Read again because RestoreSize may have changed the client area. LayOut is then called
    // directly, so the layout does not depend on a size message arriving after the views exist.
    GetClientRect(&rc);
    LayOut(rc.right, rc.bottom);
    // A curve measured before the window was closed shows again.
    m_view.ShowCurve(m_curve);
    ShowParameters();
    ShowCalibrations();
    ShowStatus(m_curve.empty() ? "按“测量”开始：先按图接线，并输入参考电阻的阻值。" : m_strStatus);
    return FALSE;
}

void CImpedanceWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

// Rows of controls lie on top, the status line at the bottom, and between them the plot with the
// wiring and parameters to its right. With 800 by 600 pixels, rows 100, status 50 and side 200,
// the plot is 600 by 450, the wiring min(225, 120) = 120 high, and the parameters take what is
// left below it. The lower limits keep sizes positive in a tiny window.
void CImpedanceWnd::LayOut(int cx, int cy)
{
    // A size message can come before OnInitDialog has created the views.
    if (m_view.m_hWnd == nullptr)
        return;
    const int nPlotHeight = std::max(cy - m_nRowsHeight - m_nStatusHeight, 40);
    const int nPlotWidth = std::max(cx - m_nSideWidth, 40);
    m_view.MoveWindow(0, m_nRowsHeight, nPlotWidth, nPlotHeight, TRUE);
    RECT margin{0, 0, 4, 2};
    MapDialogRect(&margin);
    const int nWiring = std::min(nPlotHeight / 2, m_nSideWidth * 3 / 5);
    m_wiring.MoveWindow(nPlotWidth + margin.right, m_nRowsHeight, m_nSideWidth - 2 * margin.right, nWiring, TRUE);
    if (CWnd* p = GetDlgItem(IDC_Z_PARAMS))
        p->MoveWindow(nPlotWidth + margin.right, m_nRowsHeight + nWiring + margin.bottom,
                      m_nSideWidth - 2 * margin.right, std::max(nPlotHeight - nWiring - margin.bottom, 20), TRUE);
    if (CWnd* p = GetDlgItem(IDC_Z_STATUS))
        p->MoveWindow(margin.right, m_nRowsHeight + nPlotHeight + margin.bottom, std::max(cx - 2 * margin.right, 40),
                      m_nStatusHeight - 2 * margin.bottom, TRUE);
}

void CImpedanceWnd::OnDestroy()
{
    // Closed during a sweep or its analysis: the stream stops and the
    // worker ends; what it would have posted goes with the handle.
    m_sweep.Stop();
    Closing();
    CWnd::OnDestroy();
}

// Both bounds are allowed, so a reference of exactly 10 or 1000 passes. On failure rValue is left
// as it was.
bool CImpedanceWnd::ReadNumber(UINT nID, double dMin, double dMax, double& rValue) const
{
    CString text;
    GetDlgItemText(static_cast<int>(nID), text);
    double d = 0;
    // Written as a negated range test so that a NaN, which fails every comparison, is refused as
    // well.
    if (!ParseNumber(text.Str(), d) || !(d >= dMin && d <= dMax))
        return false;
    rValue = d;
    return true;
}

// Checks every figure before storing one, so a refusal leaves the members and the profile
// unchanged. The free loudspeaker's parameters must be there first, because the second sweep is
// worked out against them.
bool CImpedanceWnd::ReadMechanical()
{
    if (!m_free.valid) {
        ShowStatus("请先测量扬声器本身（“测量”），得到参数后再做第二次测量。");
        return false;
    }
    const bool bMass = m_cbMethod.GetCurSel() != 1;
    double dMassG = 0, dLitres = 0, dSdCm2 = 0;
    if (bMass && !ReadNumber(IDC_Z_MASS, 1e-3, 1e4, dMassG)) {
        ShowStatus("附加质量无效：请输入大于零的克数。");
        return false;
    }
    if (!bMass && !ReadNumber(IDC_Z_VOLUME, 1e-3, 1e4, dLitres)) {
        ShowStatus("箱体容积无效：请输入大于零的升数。");
        return false;
    }
    if (!ReadNumber(IDC_Z_SD, 1e-2, 1e5, dSdCm2)) {
        ShowStatus("Sd 无效：请输入振膜的有效面积（大于零的平方厘米数）。");
        return false;
    }
    // Converted to SI units: 10 g becomes 0.01 kg, 20 litres 0.02 m³ and 130 cm² 0.013 m². The
    // figure of the method not chosen is set to zero, and TakeCurve tells the methods apart by
    // m_dMassKg being above zero.
    m_dMassKg = bMass ? dMassG / 1000 : 0;
    m_dVolumeM3 = bMass ? 0 : dLitres / 1000;
    m_dSdM2 = dSdCm2 / 1e4;
    WriteProfileInt(kSection, "method", m_cbMethod.GetCurSel());
    // Only the chosen method's figure is saved; the other keeps its last stored value.
    WriteProfileDouble(kSection, bMass ? "added_mass_g" : "box_litres", bMass ? dMassG : dLitres);
    WriteProfileDouble(kSection, "sd_cm2", dSdCm2);
    return true;
}

bool CImpedanceWnd::Measure(Step step)
{
    if (m_hWnd == nullptr)
        return false;
    double dLevel = 0, dReference = 0;
    // The joined inputs need no resistor: both read the output.
    if (step != Step::Joined && !ReadNumber(IDC_Z_REFERENCE, kMinReferenceOhms, kMaxReferenceOhms, dReference)) {
        ShowStatus("参考电阻无效：请输入 10 到 1000 Ω 之间的阻值，没有进行测量。");
        return false;
    }
    if (!ReadNumber(IDC_Z_LEVEL, kMinLevel, 0, dLevel)) {
        ShowStatus("扫频电平无效：请输入 -60 到 0 之间的 dBFS 值，没有进行测量。");
        return false;
    }
    // Comes last of the checks because it stores its figures on success. A failure in any check
    // returns before the sweep, its step or its reference is touched, so a measurement under way
    // goes on.
    if (step == Step::Second && !ReadMechanical())
        return false;
    if (step != Step::Joined)
        WriteProfileDouble(kSection, "reference_ohms", dReference);
    WriteProfileDouble(kSection, "level_dbfs", dLevel);
    // Noted now because the fields can be edited while the sweep runs; the result must be read
    // with the values it was started with. For the joined inputs the reference stays 0 and is not
    // used.
    m_step = step;
    m_dReference = dReference;
    m_sweep.Start(dLevel, m_strOutput, m_outputFormat);
    // Indexed by Step, so the words must keep the order of the enumerators: Step::Short is 2 and
    // gives the third.
    static const char* const kWhat[] = {"测量", "两输入并联校准", "器件短路校准", "第二次测量"};
    ShowStatus(CString("等待录音（") + kWhat[static_cast<int>(step)] + "）…");
    return true;
}

void CImpedanceWnd::OnInputBuffer(const InputBuffer& buffer)
{
    if (m_hWnd == nullptr)
        return;
    // Calibrations are kept per rate, so the line showing them follows the recording's rate even
    // when no sweep is under way.
    if (buffer.nRate > 0 && buffer.nRate != m_nRate && buffer.nSide == AUDIO_DIR_RECORD) {
        m_nRate = buffer.nRate;
        ShowCalibrations();
    }
    // The state before and after the buffer is compared so that the status changes once, at the
    // transition, and not with each buffer of the sweep.
    const CImpedanceSweep::State before = m_sweep.GetState();
    const CString why = m_sweep.OnBuffer(buffer);
    if (!why.IsEmpty())
        ShowStatus(why);
    else if (before == CImpedanceSweep::State::Waiting && m_sweep.GetState() == CImpedanceSweep::State::Sweeping) {
        CString text;
        text.Format("正在扫频（%d Hz）…", m_sweep.Rate());
        ShowStatus(text);
    } else if (before == CImpedanceSweep::State::Sweeping && m_sweep.GetState() == CImpedanceSweep::State::Analysing)
        ShowStatus("分析中…");
}

void CImpedanceWnd::OnInputLost(const CString& /*why*/)
{
    const CImpedanceSweep::State s = m_sweep.GetState();
    // A sweep already being analysed has its whole recording, so losing the input does not matter
    // to it and it is left to finish.
    if (s == CImpedanceSweep::State::Waiting || s == CImpedanceSweep::State::Sweeping) {
        m_sweep.Stop();
        ShowStatus("录音中断了，测量已放弃。");
    }
}

LRESULT CImpedanceWnd::OnJobDone(WPARAM wParam, LPARAM /*lParam*/)
{
    std::optional<CSweepWorker::Outcome> outcome = m_sweep.Finish(static_cast<unsigned>(wParam));
    if (!outcome)
        return 0; // a late result of a sweep given up
    // Counted before the outcome is judged, so timeouts and unusable sweeps count too, while
    // dropped jobs do not.
    ++m_nResults;
    if (outcome->timedOut) {
        // Finish has already made the state Idle, but the output stream is still open; Stop closes
        // it.
        m_sweep.Stop();
        CString text;
        text.Format("超时：%.1f 秒后仍未录到完整的扫频信号，测量已放弃。请检查录音和输出是否在运行。",
                    CImpedanceSweep::GiveUpSeconds());
        ShowStatus(text);
        return 0;
    }
    const CString words = CImpedanceReadout::SweepProblem(outcome->result);
    if (!words.IsEmpty()) {
        ShowStatus(words);
        return 0;
    }
    // The rate comes from the sweep that was recorded, since m_nRate follows the input and may
    // have changed during the analysis.
    const int nRate = static_cast<int>(outcome->recording.sweep->GetSettings().sampleRate);
    if (m_step == Step::Joined || m_step == Step::Short)
        TakeCalibration(outcome->result.points, nRate);
    else
        TakeCurve(outcome->result.points, nRate);
    return 0;
}

// The joined points are stored as they came, while the shorted device is first turned into an
// impedance using the reference and the joined calibration stored for this rate. The joined
// calibration therefore belongs before the shorted one: a later one is not worked into leads
// already computed.
void CImpedanceWnd::TakeCalibration(const std::vector<ResponsePoint>& points, int nRate)
{
    const auto rate = static_cast<unsigned>(nRate);
    bool bKept = false;
    if (m_step == Step::Joined)
        bKept = ImpedanceStore::WriteJoined(rate, points);
    else // the leads, read with the joined inputs' own difference taken out
        bKept = ImpedanceStore::WriteLeads(
            rate, ImpedanceCurve::FromResponse(points, m_dReference, {ImpedanceStore::Read(rate).joined, {}}));
    // The result's rate becomes the one shown, so the line below the buttons displays the
    // calibration just taken.
    m_nRate = nRate;
    ShowCalibrations();
    CString text;
    text.Format("%s校准%s（%d Hz）。", m_step == Step::Joined ? "两输入并联" : "器件短路",
                bKept ? "已保存" : "无法写入设置，没有保存", nRate);
    ShowStatus(text);
}

// Serves both the first and the second sweep: each is corrected with the calibrations of its own
// rate and fitted, and only then do they part.
void CImpedanceWnd::TakeCurve(const std::vector<ResponsePoint>& points, int nRate)
{
    const ImpedanceCurve::Corrections corrections = ImpedanceStore::Read(static_cast<unsigned>(nRate));
    std::vector<bool> ill;
    std::vector<ThieleSmall::Point> curve = ImpedanceCurve::FromResponse(points, m_dReference, corrections, &ill);
    const ThieleSmall::Electrical e = ThieleSmall::Fit(curve);
    CString text;
    if (m_step == Step::Second) {
        // The second sweep's fit is set against m_free, the loudspeaker alone; m_curve and m_free
        // stay as they are, so the second sweep can be repeated.
        m_mechanical = m_dMassKg > 0 ? ThieleSmall::AddedMass(m_free, e, m_dMassKg, m_dSdM2)
                                     : ThieleSmall::ClosedBox(m_free, e, m_dVolumeM3, m_dSdM2);
        // Set even when the result is not valid, so that the parameters' text still covers the
        // second sweep.
        m_bHaveMechanical = true;
        text = m_mechanical.valid ? "第二次测量完成。" : "第二次测量没有得出机械参数。";
    } else {
        m_curve = std::move(curve);
        m_free = e;
        // Mechanical parameters from before were worked out against the old m_free and no longer
        // belong to this curve.
        m_bHaveMechanical = false;
        m_nIll = static_cast<int>(std::count(ill.begin(), ill.end(), true));
        m_view.ShowCurve(m_curve);
        text.Format("阻抗已测得（参考电阻 %g Ω，%d Hz）。", m_dReference, nRate);
        if (corrections.joined.empty())
            text += "未做两输入并联校准：曲线中含有两个输入自身的差异。";
        if (m_nIll > 0) {
            CString ill;
            ill.Format("有 %d 个频率点上器件远小于或远大于参考电阻，这些点主要是噪声。", m_nIll);
            text += ill;
        }
    }
    ShowParameters();
    ShowStatus(text);
}

void CImpedanceWnd::OnClearCalibration()
{
    if (!ImpedanceStore::Clear(static_cast<unsigned>(m_nRate)))
        ShowStatus("无法写入设置，校准没有清除。");
    else {
        CString text;
        text.Format("%d Hz 的两项校准已清除。", m_nRate);
        ShowStatus(text);
    }
    // Read back from the store whether or not clearing succeeded, so the line shows what is really
    // kept.
    ShowCalibrations();
}

void CImpedanceWnd::OnLogOhms()
{
    const bool bLog = m_chkLogOhms.GetCheck() == BST_CHECKED;
    WriteProfileInt(kSection, "log_ohms", bLog);
    m_view.SetLogOhms(bLog);
}

// The text is drawn as typed, unchecked: \"47\" appears as \"47 Ω\". The range is only tested when
// Measure reads the field.
void CImpedanceWnd::OnReferenceChanged()
{
    CString text;
    GetDlgItemText(IDC_Z_REFERENCE, text);
    m_wiring.SetReference(text + " Ω");
}

void CImpedanceWnd::ShowCalibrations()
{
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_Z_CAL_STATE,
                       CImpedanceReadout::Calibrations(ImpedanceStore::Read(static_cast<unsigned>(m_nRate)), m_nRate));
}

// Empty until a first curve exists; the mechanical part follows on a new line once a second sweep
// has been taken.
CString CImpedanceWnd::ParametersText() const
{
    if (m_curve.empty())
        return CString();
    CString s = CImpedanceReadout::Electrical(m_free);
    if (m_bHaveMechanical)
        s += "\n" + CImpedanceReadout::Mechanical(m_mechanical);
    return s;
}

void CImpedanceWnd::ShowParameters()
{
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_Z_PARAMS, ParametersText());
}

// The text is kept even without a window, so that it can be shown when the window opens again.
void CImpedanceWnd::ShowStatus(const CString& text)
{
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_Z_STATUS, StatusText());
}

// The notice is kept apart from the status, so it can come and go without losing the last message;
// showing the same status again redraws both.
void CImpedanceWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    ShowStatus(m_strStatus);
}

CString CImpedanceWnd::StatusText() const
{
    if (m_strSourceNotice.IsEmpty())
        return m_strStatus;
    return m_strSourceNotice + "\n" + m_strStatus;
}

BOOL CImpedanceWnd::ExportTo(Export kind, LPCSTR lpszPath)
{
    return CImpedanceExport::Write(kind, m_curve, &m_view, lpszPath);
}

void CImpedanceWnd::AskAndExport(Export kind)
{
    CImpedanceExport::Ask(kind, m_curve, &m_view, this);
}
