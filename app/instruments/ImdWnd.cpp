// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImdWnd.h"

#include "analysis/ImdCsv.h"
#include "app/common/wnd/WindowExport.h"
#include "audio/TwoToneSource.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <cmath>
#include <iterator>
#include <string>

namespace {

const char kSection[] = "imd";
const char* const kStandardNames[] = {"SMPTE/DIN", "CCIF"};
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

std::string Percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

} // namespace

CImdWnd::CImdWnd(CWnd* pOwner, CBufferSource* pSource) : CToolWindow(IDD_IMD, kSection, pOwner, pSource) {}

CImdWnd::~CImdWnd()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_output.Stop();
}

const CMessageMap* CImdWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_DESTROY, &CImdWnd::OnDestroy>(),
        MapCommand<IDC_IMD_START, &CImdWnd::OnStart, BN_CLICKED>(),
        MapCommand<IDC_IMD_STOP, &CImdWnd::OnStop, BN_CLICKED>(),
        MapCommand<IDC_IMD_STANDARD, &CImdWnd::OnStandardChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_IMD_EXPORT_CSV, &CImdWnd::OnExportCsv, BN_CLICKED>(),
    };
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
    CDialog::OnInitDialog();
    for (const char* p : kStandardNames)
        m_cbStandard.AddString(p);
    const int nStandard = SavedChoice("standard", 0, static_cast<int>(std::size(kStandardNames)));
    m_cbStandard.SetCurSel(nStandard);
    ImdSettings s = ImdSettings::For(kStandards[nStandard]);
    s.f1Hz = GetProfileDouble(kSection, "f1_hz", s.f1Hz);
    s.f2Hz = GetProfileDouble(kSection, "f2_hz", s.f2Hz);
    s.ratio = GetProfileDouble(kSection, "ratio", s.ratio);
    ShowTones(s);
    double dLevel = GetProfileDouble(kSection, "level_dbfs", kDefaultLevel);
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
    RestoreSize();
    SetDlgItemText(IDC_IMD_READOUT, Readout(m_meter.Report()));
    ShowStatus("按“开始”测量。");
    return FALSE;
}

void CImdWnd::OnDestroy()
{
    StopAll(CString());
    Closing();
    CWnd::OnDestroy();
}

void CImdWnd::ShowTones(const ImdSettings& settings)
{
    SetDlgItemText(IDC_IMD_F1, CString(Fixed(settings.f1Hz, 0).c_str()));
    SetDlgItemText(IDC_IMD_F2, CString(Fixed(settings.f2Hz, 0).c_str()));
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%g", settings.ratio);
    SetDlgItemText(IDC_IMD_RATIO, ratio);
}

void CImdWnd::OnStandardChanged()
{
    const int nSel = m_cbStandard.GetCurSel();
    if (nSel >= 0 && nSel < static_cast<int>(std::size(kStandards)))
        ShowTones(ImdSettings::For(kStandards[nSel]));
}

bool CImdWnd::ReadSettings(ImdSettings& settings, double& rLevel)
{
    const int nSel = m_cbStandard.GetCurSel();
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
        if (!ParseNumber(text.GetString(), value) || value < f.min || value > f.max) {
            CString why;
            why.Format("%s 应为 %g 到 %g 之间的数。", f.pszName, f.min, f.max);
            ShowStatus(why);
            return false;
        }
        *f.pValue = value;
    }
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
    m_state = State::Waiting;
    ShowStatus("等待输入…");
}

void CImdWnd::OnStop()
{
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
    const ImdStatus status = m_meter.Start(m_settings, nRate, nChannel);
    if (status != ImdStatus::Ok) {
        CString why;
        why.Format("无法在 %d Hz 下测量：%s。", nRate, StatusWords(status));
        StopAll(why);
        return;
    }
    TwoToneSource tones(nRate, m_settings.f1Hz, m_settings.f2Hz, m_settings.ratio, m_dLevel);
    const MMRESULT r = m_output.Start(nRate, m_strOutput, m_outputFormat,
                                      [tones](void* pFrames, int nFrames, SampleFormat format) mutable {
                                          tones.FillStereo(pFrames, static_cast<size_t>(nFrames), format);
                                      });
    if (r != MMSYSERR_NOERROR) {
        m_meter.Stop();
        StopAll("无法打开输出设备。");
        return;
    }
    m_nShownWindows = 0;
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
    if (buffer.nRate != m_meter.Rate() || buffer.nChannel != m_meter.Channel()) {
        // Another rate or channel: the tones start again at it.
        m_output.Stop();
        m_state = State::Waiting;
        return;
    }
    if (!m_meter.Add(buffer.pFrames, static_cast<size_t>(buffer.nFrames)))
        return;
    const ImdReport& report = m_meter.Report();
    SetDlgItemText(IDC_IMD_READOUT, Readout(report));
    CString status;
    status.Format("%s（%d 个窗口，取最近 %d 个平均）", StatusWords(report.status), m_meter.Windows(),
                  CImdMeter::kAveraged);
    ShowStatus(status);
}

void CImdWnd::OnInputLost(const CString& why)
{
    if (m_state != State::Idle)
        StopAll("输入中断：" + why);
}

CString CImdWnd::Readout(const ImdReport& report)
{
    if (report.status != ImdStatus::Ok && report.status != ImdStatus::Overload)
        return "IMD —";
    std::string text = std::string("IMD ") + Percent(report.imdPercent) + " %   " + Fixed(report.imdDb, 2) + " dB\n";
    for (size_t o = 0; o < report.orderDb.size(); ++o)
        text += "d" + std::to_string(o + 2) + " " + Percent(report.orderPercent[o]) + " % (" +
                Fixed(report.orderDb[o], 2) + " dB)   ";
    text += "\n";
    for (size_t i = 0; i < report.products.size(); ++i) {
        const ImdProduct& p = report.products[i];
        text += p.label + " " + Fixed(p.frequencyHz, 0) + " Hz: ";
        text += p.db < report.floorDb ? "< " + Fixed(std::ceil(report.floorDb), 0) : Fixed(p.db, 2);
        text += " dB";
        text += i % 2 == 1 ? "\n" : "    ";
    }
    text += "\nf1 " + Fixed(report.f1Dbfs, 2) + " dBFS   f2 " + Fixed(report.f2Dbfs, 2) + " dBFS   底噪 " +
            Fixed(report.floorDb, 1) + " dB";
    return CString(text.c_str());
}

BOOL CImdWnd::ExportTo(LPCSTR lpszPath)
{
    const ImdReport& report = m_meter.Report();
    if (report.status != ImdStatus::Ok && report.status != ImdStatus::Overload) {
        AfxMessageBox("还没有可导出的互调结果：请先测量。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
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
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_IMD_STATUS, StatusText());
}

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
