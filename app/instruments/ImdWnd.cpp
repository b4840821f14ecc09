// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImdWnd.h"

#include "analysis/ImdCsv.h"
#include "app/common/wnd/WindowExport.h"
#include "app/instruments/ImdReadout.h"
#include "audio/TwoToneSource.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Runs an intermodulation measurement from a dialog. Starting only stores the settings and waits;
// the next usable input buffer supplies the rate and channel, and then the meter and after it the
// tones are started. Further buffers go to the meter, and each completed window renews the
// figures, the spectrum and the status. A change of rate or channel goes back to waiting, while a
// stop or a lost input ends in idle with the last figures kept for export.
const char kSection[] = "imd";
const char* const kStandardNames[] = {"SMPTE/DIN", "CCIF"};
// Same order as kStandardNames: the combo box's index selects from both.
const ImdStandard kStandards[] = {ImdStandard::Smpte, ImdStandard::Ccif};
constexpr double kDefaultLevel = -6.0;
constexpr double kMinLevel = -60.0;
constexpr double kMinRatio = 0.1, kMaxRatio = 10;
constexpr double kMinHz = 10;

// Why the tones cannot be measured, in the window's words.
const char* StatusWords(ImdStatus status)
{
    switch (status) {
    case ImdStatus::Ok:
        return "测量中";
    case ImdStatus::NoSignal:
        return "无信号：两个音未都回到输入（电路是否已连接？）";
    case ImdStatus::Overload:
        return "过载：输入达到满量程，请降低电平";
    case ImdStatus::ToneOutOfBand:
        return "频率太低或不低于采样率的一半";
    case ImdStatus::ProductOutOfBand:
        return "有互调产物落在 0 Hz 以下或采样率的一半以上";
    case ImdStatus::TooClose:
        return "两个音及其产物相距太近，无法分开";
    case ImdStatus::BadWindow:
        break;
    }
    return "无法分析输入";
}

std::string Fixed(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

} // namespace

CImdWnd::CImdWnd(CWnd* pOwner, CBufferSource* pSource) : CToolWindow(IDD_IMD, kSection, pOwner, pSource) {}

CImdWnd::~CImdWnd()
{
    // Destroyed here, while the object is still a CImdWnd, so that OnDestroy is reached through
    // this class's message map; in a base destructor the virtual GetMessageMap would no longer
    // lead here.
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_output.Stop();
}

const CMessageMap* CImdWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_DESTROY, &CImdWnd::OnDestroy>(),
        MapMessage<WM_SIZE, &CImdWnd::OnSize>(),
        MapCommand<IDC_IMD_START, &CImdWnd::OnStart, BN_CLICKED>(),
        MapCommand<IDC_IMD_STOP, &CImdWnd::OnStop, BN_CLICKED>(),
        MapCommand<IDC_IMD_STANDARD, &CImdWnd::OnStandardChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_IMD_EXPORT_CSV, &CImdWnd::OnExportCsv, BN_CLICKED>(),
    };
    // Messages without an entry above are looked up in CToolWindow's map.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CImdWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMD_STANDARD, m_cbStandard);
}

BOOL CImdWnd::OnInitDialog()
{
    // The base call comes first because its data exchange attaches m_cbStandard, which the lines
    // below fill.
    CDialog::OnInitDialog();
    for (const char* p : kStandardNames)
        m_cbStandard.AddString(p);
    const int nStandard = SavedChoice("standard", 0, static_cast<int>(std::size(kStandardNames)));
    m_cbStandard.SetCurSel(nStandard);
    // The chosen standard's own tones are the defaults for values the profile does not hold.
    ImdSettings s = ImdSettings::For(kStandards[nStandard]);
    s.f1Hz = GetProfileDouble(kSection, "f1_hz", s.f1Hz);
    s.f2Hz = GetProfileDouble(kSection, "f2_hz", s.f2Hz);
    s.ratio = GetProfileDouble(kSection, "ratio", s.ratio);
    ShowTones(s);
    double dLevel = GetProfileDouble(kSection, "level_dbfs", kDefaultLevel);
    // Negated as a whole so that a NaN from the profile also falls back to the default.
    if (!(dLevel <= 0 && dLevel >= kMinLevel))
        dLevel = kDefaultLevel;
    SetDlgItemText(IDC_IMD_LEVEL, CString(Fixed(dLevel, 1).c_str()));
    static const struct {
        UINT nID;
        const char* pszName;
    } names[] = {{IDC_IMD_READOUT, "互调结果"}, {IDC_IMD_STATUS, "状态"}};
    for (const auto& n : names)
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(n.nID))))
            pCtl->SetReadoutName(n.pszName);
    // The view between the rows of controls (38 dialog units) and the
    // read-out with the status line (90 under it).
    RECT row{0, 0, 4, 38}, bottom{0, 0, 4, 90};
    // Converted in place from dialog units to pixels; LayOut uses both heights at every resize.
    MapDialogRect(&row);
    MapDialogRect(&bottom);
    m_nRowHeight = row.bottom;
    m_nBottomHeight = bottom.bottom;
    RECT rc;
    GetClientRect(&rc);
    m_view.Create(RECT{0, m_nRowHeight, rc.right, std::max<int>(m_nRowHeight + 40, rc.bottom - m_nBottomHeight)}, this,
                  IDC_IMD_VIEW);
    m_view.SetScale(0, 160);
    DbSpectrum::Settings spectrum;
    spectrum.size = DbSpectrum::kMaxSize;
    m_spectrum.SetSettings(spectrum);
    // Comes after the view is created, since LayOut does nothing without it.
    RestoreSize();
    SetDlgItemText(IDC_IMD_READOUT, CImdReadout::Text(m_meter.Report()));
    ShowStatus("按“开始”测量。");
    // FALSE keeps the dialog manager from setting the default focus.
    return FALSE;
}

void CImdWnd::OnDestroy()
{
    // The empty text leaves the status line alone while the window goes away.
    StopAll(CString());
    Closing();
    CWnd::OnDestroy();
}

void CImdWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

void CImdWnd::LayOut(int cx, int cy)
{
    // A size message can come before OnInitDialog has created the view.
    if (m_view.m_hWnd == nullptr)
        return;
    // With a client height of 500 and 60 and 140 pixels for the parts above and below, the view
    // gets 300. It keeps at least 40, even if the read-out is then pushed out of sight.
    const int nViewHeight = std::max(cy - m_nRowHeight - m_nBottomHeight, 40);
    m_view.MoveWindow(0, m_nRowHeight, std::max(cx, 40), nViewHeight, TRUE);
    RECT margin{0, 0, 4, 2}, readout{0, 0, 4, 60};
    MapDialogRect(&margin);
    MapDialogRect(&readout);
    const int nTop = m_nRowHeight + nViewHeight + margin.bottom;
    const int nWidth = std::max(cx - 2 * margin.right, 40);
    if (CWnd* pReadout = GetDlgItem(IDC_IMD_READOUT))
        pReadout->MoveWindow(margin.right, nTop, nWidth, readout.bottom, TRUE);
    // The status line takes what the read-out leaves of the bottom part: 90 - 60 - 3 * 2 = 24
    // dialog units.
    if (CWnd* pStatus = GetDlgItem(IDC_IMD_STATUS))
        pStatus->MoveWindow(margin.right, nTop + readout.bottom + margin.bottom, nWidth,
                            m_nBottomHeight - readout.bottom - 3 * margin.bottom, TRUE);
}

void CImdWnd::ShowAxis()
{
    // SMPTE: the sidebands about f2; CCIF: from 0 Hz (f2 - f1) to past 2 f2 -
    // f1. Each with room of a product's spacing either side.
    const ImdSettings& s = m_settings;
    const double half = m_meter.Rate() / 2.0;
    // With 60 and 7000 Hz, SMPTE shows 6760 to 7240 Hz. With 19000 and 20000 Hz, CCIF shows 0 to
    // 21000 + 1000 = 22000 Hz. Both stop at half the rate, which is why the meter must be running
    // before this is called.
    if (s.standard == ImdStandard::Smpte)
        m_view.SetAxis(false, std::max(0.0, s.f2Hz - 4 * s.f1Hz), std::min(half, s.f2Hz + 4 * s.f1Hz));
    else
        m_view.SetAxis(false, 0, std::min(half, 2 * s.f2Hz - s.f1Hz + (s.f2Hz - s.f1Hz)));
    m_spectrum.Reset();
}

void CImdWnd::ShowSpectrum()
{
    // The newest kMaxSize samples of the window (all of it up to 48000 Hz).
    const std::vector<float>& window = m_meter.LastWindow();
    // Also guards the subtraction below, which would wrap around for a shorter window.
    if (window.size() < static_cast<size_t>(DbSpectrum::kMaxSize))
        return;
    if (m_spectrum.Update(window.data() + window.size() - DbSpectrum::kMaxSize, m_meter.Rate()))
        m_view.ShowSpectrum(m_spectrum);
}

void CImdWnd::ShowTones(const ImdSettings& settings)
{
    // As typed: "60", "70.3", "0.25".
    const struct {
        UINT nID;
        double value;
    } fields[] = {{IDC_IMD_F1, settings.f1Hz}, {IDC_IMD_F2, settings.f2Hz}, {IDC_IMD_RATIO, settings.ratio}};
    for (const auto& f : fields) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", f.value);
        SetDlgItemText(static_cast<int>(f.nID), text);
    }
}

void CImdWnd::OnStandardChanged()
{
    // The index is negative when nothing is selected. Choosing a standard replaces the typed tones
    // and ratio but leaves the level.
    const int nSel = m_cbStandard.GetCurSel();
    if (nSel >= 0 && nSel < static_cast<int>(std::size(kStandards)))
        ShowTones(ImdSettings::For(kStandards[nSel]));
}

// Checks the fields in table order and ends at the first wrong one, so after false the outputs may
// be partly filled. OnStart passes locals, which keeps m_settings whole.
bool CImdWnd::ReadSettings(ImdSettings& settings, double& rLevel)
{
    const int nSel = m_cbStandard.GetCurSel();
    // No selection counts as SMPTE.
    settings.standard = kStandards[nSel == 1 ? 1 : 0];
    struct Field {
        UINT nID;
        const char* pszName;
        double* pValue;
        double min, max;
    };
    const Field fields[] = {
        {IDC_IMD_F1, "f1", &settings.f1Hz, kMinHz, 96000},
        {IDC_IMD_F2, "f2", &settings.f2Hz, kMinHz, 96000},
        {IDC_IMD_RATIO, "幅度比", &settings.ratio, kMinRatio, kMaxRatio},
        {IDC_IMD_LEVEL, "电平", &rLevel, kMinLevel, 0},
    };
    for (const Field& f : fields) {
        CString text;
        GetDlgItemText(static_cast<int>(f.nID), text);
        double value = 0;
        // The limits themselves are accepted: 10 passes as f1, 9.9 does not.
        if (!ParseNumber(text.GetString(), value) || value < f.min || value > f.max) {
            CString why;
            why.Format("%s 应为 %g 到 %g 之间的数。", f.pszName, f.min, f.max);
            ShowStatus(why);
            return false;
        }
        *f.pValue = value;
    }
    // Equal frequencies are refused too.
    if (!(settings.f1Hz < settings.f2Hz)) {
        ShowStatus("f1 应低于 f2。");
        return false;
    }
    return true;
}

void CImdWnd::OnStart()
{
    ImdSettings settings;
    double dLevel = kDefaultLevel;
    // Nothing has been stopped yet, so a wrong entry leaves a running measurement going.
    if (!ReadSettings(settings, dLevel))
        return;
    StopAll(CString());
    // The figures of the last measurement go: what comes is the new one's.
    m_meter.Stop();
    m_settings = settings;
    m_dLevel = dLevel;
    WriteProfileInt(kSection, "standard", settings.standard == ImdStandard::Ccif ? 1 : 0);
    WriteProfileDouble(kSection, "f1_hz", settings.f1Hz);
    WriteProfileDouble(kSection, "f2_hz", settings.f2Hz);
    WriteProfileDouble(kSection, "ratio", settings.ratio);
    WriteProfileDouble(kSection, "level_dbfs", dLevel);
    // No tones play yet: they need the input's rate, so OnInputBuffer calls StartAt with the next
    // buffer.
    m_state = State::Waiting;
    ShowStatus("等待输入…");
}

void CImdWnd::OnStop()
{
    // When already idle the present text is passed back, so that a second click does not replace
    // the reason a measurement ended with.
    StopAll(m_state == State::Idle ? m_strStatus : CString("已停止。"));
}

void CImdWnd::StopAll(const CString& status)
{
    m_output.Stop();
    m_state = State::Idle;
    // The last figures stay shown; the meter starts afresh next time.
    if (!status.IsEmpty() && m_hWnd != nullptr)
        ShowStatus(status);
}

void CImdWnd::StartAt(int nRate, int nChannel)
{
    // Checked before any sound is played. A refusal ends in idle rather than waiting, or each
    // further buffer would try the same settings again.
    const ImdStatus status = m_meter.Start(m_settings, nRate, nChannel);
    if (status != ImdStatus::Ok) {
        CString why;
        why.Format("无法在 %d Hz 下测量：%s。", nRate, StatusWords(status));
        StopAll(why);
        return;
    }
    // The callback captures its own copy of the source, which therefore lives on after this
    // function returns; mutable lets that copy change from one call to the next.
    TwoToneSource tones(nRate, m_settings.f1Hz, m_settings.f2Hz, m_settings.ratio, m_dLevel);
    const MMRESULT r = m_output.Start(nRate, m_strOutput, m_outputFormat,
                                      [tones](void* pFrames, int nFrames, SampleFormat format) mutable {
                                          tones.FillStereo(pFrames, static_cast<size_t>(nFrames), format);
                                      });
    if (r != MMSYSERR_NOERROR) {
        // Without tones the meter must not stay running.
        m_meter.Stop();
        StopAll("无法打开输出设备。");
        return;
    }
    ShowAxis();
    m_state = State::Measuring;
    ShowStatus("测量中…");
}

void CImdWnd::OnInputBuffer(const InputBuffer& buffer)
{
    if (m_hWnd == nullptr || buffer.pFrames == nullptr || buffer.nFrames < 1 || buffer.nRate <= 0)
        return;
    if (m_state == State::Waiting) {
        StartAt(buffer.nRate, buffer.nChannel);
        return; // this buffer was captured before the tones played
    }
    if (m_state != State::Measuring)
        return;
    // The meter's window length and its chosen channel are fixed at Start, so other frames cannot
    // be mixed in. The next buffer goes through StartAt, which also clears the old figures.
    if (buffer.nRate != m_meter.Rate() || buffer.nChannel != m_meter.Channel()) {
        // Another rate or channel: the tones start again at it.
        m_output.Stop();
        m_state = State::Waiting;
        return;
    }
    // Until a window is complete there is nothing new to show.
    if (!m_meter.Add(buffer.pFrames, static_cast<size_t>(buffer.nFrames)))
        return;
    const ImdReport& report = m_meter.Report();
    SetDlgItemText(IDC_IMD_READOUT, CImdReadout::Text(report));
    ShowSpectrum();
    CString status;
    status.Format("%s（%d 个窗口，取最近 %d 个平均）", StatusWords(report.status), m_meter.Windows(),
                  CImdMeter::kAveraged);
    ShowStatus(status);
}

void CImdWnd::OnInputLost(const CString& why)
{
    // An idle window keeps its status, as no measurement was interrupted.
    if (m_state != State::Idle)
        StopAll("输入中断：" + why);
}

BOOL CImdWnd::ExportTo(LPCSTR lpszPath)
{
    const ImdReport& report = m_meter.Report();
    // An overloaded measurement still has figures and can be exported, just as the read-out shows
    // it.
    if (report.status != ImdStatus::Ok && report.status != ImdStatus::Overload) {
        AfxMessageBox("还没有可导出的互调结果：请先测量。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    // The settings are the meter's own, those the report was measured with.
    return WindowExport::Save(lpszPath, ImdCsv(report, m_meter.Settings(), m_dLevel));
}

void CImdWnd::OnExportCsv()
{
    CFileDialog dlg(FALSE, "csv", "imd.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(dlg.GetPathName());
}

CString CImdWnd::ReadoutText() const
{
    CString text;
    GetDlgItemText(IDC_IMD_READOUT, text);
    return text;
}

void CImdWnd::ShowStatus(const CString& text)
{
    // Kept without the source notice, which StatusText puts in front for display; storing the
    // joined text would repeat the notice at each call.
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_IMD_STATUS, StatusText());
}

// Shows the stored status again so that a new notice appears, or an emptied one vanishes, at once.
void CImdWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    ShowStatus(m_strStatus);
}

CString CImdWnd::StatusText() const
{
    if (m_strSourceNotice.IsEmpty())
        return m_strStatus;
    return m_strStatus.IsEmpty() ? m_strSourceNotice : m_strSourceNotice + "\n" + m_strStatus;
}
