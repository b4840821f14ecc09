// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/LogWnd.h"

#include "app/common/ExportFile.h"
#include "audio/AudioTypes.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CFileDialog.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// StartLog writes under these names and OnInitDialog reads them back; renaming one drops the value
// users have stored.
const char kSection[] = "log";
const char kIntervalEntry[] = "interval_s";
const char kFileEntry[] = "file";
constexpr double kDefaultInterval = 1.0;

} // namespace

CLogWnd::CLogWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration)
    : CToolWindow(IDD_LOG, kSection, pOwner, pSource), m_pCalibration(pCalibration)
{
}

CLogWnd::~CLogWnd()
{
    // Destroyed here, while the object is still a CLogWnd: in a base destructor the message map
    // would be the base's, and OnDestroy would not run to end the log.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

const CMessageMap* CLogWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CLogWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CLogWnd::OnDestroy>(),
        MapCommand<IDC_L_START, &CLogWnd::OnStartStop, BN_CLICKED>(),
        MapCommand<IDC_L_BROWSE, &CLogWnd::OnBrowse, BN_CLICKED>(),
    };
    // Messages without an entry above go on to CToolWindow's map. Both tables are static because
    // the map is handed out by address.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CLogWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    double dInterval = GetProfileDouble(kSection, kIntervalEntry, kDefaultInterval);
    // Written as a negated range so that a stored NaN, which fails both comparisons, also falls
    // back to the default.
    if (!(dInterval >= SignalLog::kMinIntervalSeconds && dInterval <= SignalLog::kMaxIntervalSeconds))
        dInterval = kDefaultInterval;
    CString text;
    text.Format("%g", dInterval);
    SetDlgItemText(IDC_L_INTERVAL, text);
    SetDlgItemText(IDC_L_FILE, GetProfileString(kSection, kFileEntry, ""));

    // Heights in dialog units, turned into pixels by MapDialogRect so that they follow the
    // dialog's font.
    RECT row{0, 0, 4, 20}, status{0, 0, 4, 24};
    MapDialogRect(&row);
    MapDialogRect(&status);
    m_nRowHeight = row.bottom;
    m_nStatusHeight = status.bottom;
    RECT rc;
    GetClientRect(&rc);
    m_view.Create(RECT{0, m_nRowHeight, rc.right, std::max<int>(m_nRowHeight + 40, rc.bottom - m_nStatusHeight)}, this,
                  IDC_L_VIEW);
    RestoreSize();
    // A window opened again shows the last log's plot, and below its last status text, since both
    // live in members and not in the controls.
    m_view.Show(m_trace);
    if (m_strStatus.IsEmpty())
        ShowStatus("填写间隔和文件，按“开始”记录。");
    else
        ShowStatus(m_strStatus);
    // FALSE tells the dialog manager not to set the default focus.
    return FALSE;
}

void CLogWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

void CLogWnd::LayOut(int cx, int cy)
{
    // A size message can come before OnInitDialog has created the view.
    if (m_view.m_hWnd == nullptr)
        return;
    // With cy 300, a row of 30 and a status of 36, the view gets 234 pixels. It keeps at least 40,
    // so in a very low window the status line moves out below the edge.
    const int nViewHeight = std::max(cy - m_nRowHeight - m_nStatusHeight, 40);
    m_view.MoveWindow(0, m_nRowHeight, std::max(cx, 40), nViewHeight, TRUE);
    if (CWnd* pStatus = GetDlgItem(IDC_L_STATUS)) {
        RECT margin{0, 0, 4, 2};
        MapDialogRect(&margin);
        pStatus->MoveWindow(margin.right, m_nRowHeight + nViewHeight + margin.bottom,
                            std::max(cx - 2 * margin.right, 40), m_nStatusHeight - 2 * margin.bottom, TRUE);
    }
}

void CLogWnd::OnDestroy()
{
    // The text is put together before StopLog runs, so it takes the row count and path while the
    // file is still open.
    if (m_bLogging)
        StopLog("窗口已关闭，记录已停止：" + WrittenText() + "。");
    Closing();
    CWnd::OnDestroy();
}

void CLogWnd::OnStartStop()
{
    if (m_bLogging)
        StopLog("已停止：" + WrittenText() + "。");
    else
        StartLog();
}

// Everything that can refuse comes first: a refusal leaves the earlier plot, the profile and the
// settings as they were. Sampling itself starts with the first buffer, in OnInputBuffer.
bool CLogWnd::StartLog()
{
    CString intervalText, path;
    GetDlgItemText(IDC_L_INTERVAL, intervalText);
    GetDlgItemText(IDC_L_FILE, path);
    double dInterval = 0;
    if (!ParseNumber(intervalText.Str(), dInterval) || dInterval < SignalLog::kMinIntervalSeconds ||
        dInterval > SignalLog::kMaxIntervalSeconds) {
        ShowStatus("间隔须是 0.25 到 60 之间的秒数。");
        return false;
    }
    if (path.IsEmpty()) {
        ShowStatus("请先填写或选择记录文件（按“浏览…”）。");
        return false;
    }
    std::string reason;
    if (!m_file.Open(path.GetString(), &reason)) {
        CString text;
        // A foreign file gets its own message, telling the user it was left unchanged; other
        // reasons are reported as a file that cannot be written.
        if (reason == LogFile::kNotALog)
            text.Format("文件“%s”里不是本程序的记录，没有改动它；请另选一个文件。", path.GetString());
        else
            text = ExportFile::CannotWriteText(path.GetString());
        ShowStatus(text);
        return false;
    }
    // Stored only after the file has opened, so an unusable path is not offered next time.
    WriteProfileDouble(kSection, kIntervalEntry, dInterval);
    WriteProfileString(kSection, kFileEntry, path);
    m_settings.intervalSeconds = dInterval;
    // 0 makes the next buffer the first one, which fixes the signal and starts m_log.
    m_nRate = 0;
    m_trace.Clear();
    m_view.Show(m_trace);
    m_bLogging = true;
    SetDlgItemText(IDC_L_START, "停止");
    ShowStatus("正在记录：" + WrittenText() + "，等待输入…");
    return true;
}

void CLogWnd::StopLog(const CString& why)
{
    // Cleared first because this can run inside m_log.Push, by way of OnRow: rows still delivered
    // by that call are then dropped. For the same reason m_log is left alone here.
    m_bLogging = false;
    m_file.Close();
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_L_START, "开始");
    ShowStatus(why);
}

CString CLogWnd::WrittenText() const
{
    CString text;
    text.Format("%ld 行已写入 %s", m_file.Rows(), m_file.Path().c_str());
    return text;
}

void CLogWnd::OnInputBuffer(const InputBuffer& buffer)
{
    if (!m_bLogging || buffer.pFrames == nullptr || buffer.nFrames < 1 || buffer.nRate <= 0)
        return;
    if (m_nRate == 0) {
        // The first buffer says what is logged, and the volts that go with it.
        m_nRate = buffer.nRate;
        m_nSide = buffer.nSide;
        m_nChannel = buffer.nChannel;
        m_settings.channel = buffer.nChannel;
        // Only recorded input has volts to calibrate. The value is taken once, so a calibration
        // changed during a log counts from the next log on.
        m_settings.calibration = m_pCalibration != nullptr && buffer.nSide == AUDIO_DIR_RECORD
                                     ? m_pCalibration->CurrentCalibration()
                                     : Calibration{};
        m_log.Start(m_settings, static_cast<unsigned>(m_nRate));
    } else if (buffer.nRate != m_nRate || buffer.nSide != m_nSide || buffer.nChannel != m_nChannel) {
        // Rows of another signal would read as a jump in this one.
        StopLog("输入变了（采样率、声道或来源），记录已停止：" + WrittenText() + "。");
        return;
    }
    m_log.Push(buffer.pFrames, static_cast<size_t>(buffer.nFrames), [this](const LogRow& row) { OnRow(row); });
}

void CLogWnd::OnRow(const LogRow& row)
{
    // An earlier row of the same Push may have ended the log and closed the file.
    if (!m_bLogging)
        return;
    // Written before it is plotted, so the plot holds no row that the file lacks.
    if (!m_file.Append(row)) {
        CString text;
        text.Format("记录文件“%s”写不进去了（磁盘满了？），记录已停止；之前的 %ld 行都已保存。", m_file.Path().c_str(),
                    m_file.Rows());
        StopLog(text);
        return;
    }
    m_trace.Add(row);
    m_view.Show(m_trace);
    ShowStatus("正在记录：" + WrittenText() + "。");
}

void CLogWnd::OnInputLost(const CString&)
{
    // The rows go on when the input is back; the notice says meanwhile.
}

void CLogWnd::ShowStatus(const CString& text)
{
    // Kept without the notice, and also when there is no window; OnInitDialog shows it later.
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_L_STATUS, m_strNotice.IsEmpty() ? m_strStatus : m_strNotice + "　" + m_strStatus);
}

void CLogWnd::ShowSourceNotice(const CString& notice)
{
    m_strNotice = notice;
    // The same status is set again just to rebuild the line with the new notice in front; an empty
    // notice leaves the status alone.
    ShowStatus(m_strStatus);
}

void CLogWnd::OnBrowse()
{
    // FALSE makes it a save dialog, so a file that does not exist yet can be named. The choice
    // only fills the box: StartLog opens the path, and a log already running keeps its file.
    CFileDialog dlg(FALSE, "csv", "log.csv", OFN_HIDEREADONLY, "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        SetDlgItemText(IDC_L_FILE, dlg.GetPathName());
}
